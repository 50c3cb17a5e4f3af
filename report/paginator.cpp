#include "report/paginator.h"

#include <algorithm>
#include <limits>

namespace cantaro::report {

namespace gui = platform::gui;

void Paginator::Enqueue(BandImage image) {
  // An empty image (nothing drawn, nothing to count, no page break) only brings its
  // page footer up to date on the image waiting before it.
  if (!image.picture && image.pending.empty() && image.page_before == 0 && image.page_after == 0 &&
      !image.alone && !queue_.empty()) {
    queue_.back().footer = std::move(image.footer);
    return;
  }
  if (image.page_before != 0 || image.alone) {
    LayOutAll();
    if (image.page_before > 0) page_number_ = image.page_before;
  }
  const int32_t with_prior = image.with_prior;
  const int32_t page_after = image.page_after;
  const bool alone = image.alone;
  if (image.InFlow()) {
    BandImage* previous = !queue_.empty() && queue_.back().InFlow() ? &queue_.back() : nullptr;
    if (row_width_ != 0 && previous != nullptr &&
        row_width_ + image.width <= geometry_.detail_area.width) {
      // Beside the previous image: the row takes the taller height, counted once.
      const int old_height = previous->height;
      const int row_height = std::max(old_height, image.height);
      image.height = row_height;
      for (size_t j = queue_.size() - 1;; --j) {
        queue_[j].height = row_height;
        if (j == 0 || !queue_[j - 1].shares_row) break;
      }
      previous->shares_row = true;
      waiting_height_ += row_height - old_height;
    } else {
      row_width_ = 0;
      waiting_height_ += image.height;
    }
    row_width_ += image.width;
  }
  queue_.push_back(std::move(image));
  for (int32_t k = 1; k <= with_prior && static_cast<size_t>(k) < queue_.size(); ++k) {
    BandImage& before = queue_[queue_.size() - 1 - static_cast<size_t>(k)];
    before.with_next = std::max<int32_t>(before.with_next, 1);
  }
  if (page_after != 0 || alone) {
    LayOutAll();
    if (page_after > 0) page_number_ = page_after;
  }
}

bool Paginator::LayOutIfFull() {
  if (queue_.empty() || waiting_height_ <= 2 * geometry_.detail_area.height) return false;
  LayOutPage();
  return true;
}

void Paginator::LayOutAll() {
  while (!queue_.empty()) LayOutPage();
  row_width_ = 0;
}

bool Paginator::Fits(const BandImage& image, bool after_row_neighbour, int used) const {
  if (!image.InFlow() || after_row_neighbour) return true;
  return used + image.height <= geometry_.detail_area.height;
}

void Paginator::LayOutPage() {
  if (queue_.empty()) return;
  position_ = {geometry_.detail_area.x, geometry_.detail_area.y};
  // The first image goes on the page whatever its height (one taller than the detail
  // area overflows its page).
  int used = queue_.front().InFlow() ? queue_.front().height : 0;
  int32_t keep = queue_.front().with_next;
  bool shares = queue_.front().shares_row;
  Place();
  // Its row neighbours and the images a with-next run keeps with it, while they fit.
  while (!queue_.empty() && (shares || keep > 0)) {
    const BandImage& next = queue_.front();
    if (!Fits(next, shares, used)) {
      FinishPage();
      return;
    }
    if (next.InFlow() && !shares) used += next.height;
    keep = std::max<int32_t>(keep - 1, next.with_next);
    shares = next.shares_row;
    Place();
  }
  // As many of the rest as fit; a with-next run that would be split heads the next page.
  size_t count = 0;
  size_t run_start = std::numeric_limits<size_t>::max();
  int32_t running = 0;
  for (size_t i = 0; i < queue_.size(); ++i) {
    const BandImage& image = queue_[i];
    if (!Fits(image, shares, used)) break;
    if (image.InFlow() && !shares) used += image.height;
    if (running == 0 && image.with_next > 0) run_start = i;
    running = std::max<int32_t>(running - 1, image.with_next);
    shares = image.shares_row;
    ++count;
  }
  if (count < queue_.size() && running > 0 && run_start < count) count = run_start;
  for (size_t i = 0; i < count; ++i) Place();
  FinishPage();
}

void Paginator::Place() {
  BandImage image = std::move(queue_.front());
  queue_.pop_front();
  if (!in_page_) {
    in_page_ = true;
    sink_.BeginPage(page_number_);
    if (!image.alone) {
      if (PicturePtr form = sink_.FormPicture()) sink_.Play(form, geometry_.form_at);
      if (image.header) sink_.Play(image.header, geometry_.header_at);
    }
  }
  sink_.Apply(image.pending);
  if (image.picture) {
    const gui::Rect& band = image.band->rect;
    const gui::Point at = image.no_room ? gui::Point{band.x, band.y}
                                        : gui::Point{position_.x + band.x, position_.y + band.y};
    sink_.Play(image.picture, at);
  }
  if (image.InFlow()) {
    if (image.shares_row) {
      position_.x += image.width;
    } else {
      waiting_height_ -= image.height;
      position_.x = geometry_.detail_area.x;
      position_.y += image.height;
    }
  }
  last_ = std::move(image);
}

void Paginator::FinishPage() {
  if (!in_page_) return;
  if (!last_.alone && last_.footer) sink_.Play(last_.footer, geometry_.footer_at);
  sink_.FinishPage(page_number_);
  ++page_number_;
  in_page_ = false;
}

}  // namespace cantaro::report
