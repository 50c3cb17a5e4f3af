// Private: the waiting queue of band images and the layout of pages from it.
//
// Images wait first in, first out. Rows: an image goes beside the previous one when a
// row is running, it is not the first waiting and the row still has room in the detail
// area's width; the row's height is its tallest image's and the waiting height counts
// it once. A page is laid out by placing the first waiting image whatever its height,
// the images kept with it (row neighbours, with-next runs) as long as they fit, then as
// many following images as fit, cut back so that a with-next run is never split at the
// page's end. The page header (carried by the page's first image) and the page footer
// (carried by its last image) are played when the page begins and when it is finished.
//
// What a page is drawn on is the PageSink's; the paginator only decides where.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "platform/gui/types.h"
#include "report/band_image.h"

namespace cantaro::report {

class PageSink {
 public:
  virtual ~PageSink() = default;
  // A page with number `page` begins (page-number strings take it, page-bound totals
  // restart).
  virtual void BeginPage(int page) = 0;
  // Plays `picture` with its top-left corner at `at` (page coordinates, device pixels).
  virtual void Play(const PicturePtr& picture, platform::gui::Point at) = 0;
  // The form band's picture, recorded at its first use (null when there is none).
  virtual PicturePtr FormPicture() = 0;
  // Applies an image's pending contributions to their totals.
  virtual void Apply(const std::vector<Contribution>& pending) = 0;
  // The page is complete: hand it to the output.
  virtual void FinishPage(int page) = 0;
};

struct PageGeometry {
  platform::gui::Rect detail_area;
  platform::gui::Point header_at, footer_at, form_at;
};

class Paginator {
 public:
  Paginator(const PageGeometry& geometry, PageSink& sink) : geometry_(geometry), sink_(sink) {}

  // Queues an image (and lays out pages first or after when it asks for a new page).
  void Enqueue(BandImage image);
  // Lays out one page when more than two detail areas' worth wait; true when it did.
  bool LayOutIfFull();
  // Lays out pages until nothing waits; the running row restarts.
  void LayOutAll();

  int page_number() const { return page_number_; }
  void set_page_number(int page) { page_number_ = page; }
  size_t waiting() const { return queue_.size(); }
  int waiting_height() const { return waiting_height_; }

 private:
  void LayOutPage();
  bool Fits(const BandImage& image, bool after_row_neighbour, int used) const;
  void Place();
  void FinishPage();

  PageGeometry geometry_;
  PageSink& sink_;
  std::deque<BandImage> queue_;
  int waiting_height_ = 0;
  int row_width_ = 0;
  int page_number_ = 1;
  bool in_page_ = false;
  platform::gui::Point position_;
  BandImage last_;
};

}  // namespace cantaro::report
