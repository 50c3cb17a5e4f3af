// The view engine: view objects per declaration and thread, and their operations.
#include "access/view.h"

#include <charconv>
#include <map>
#include <memory>
#include <vector>

#include "access/call.h"
#include "access/thread_instance.h"
#include "access/view_order.h"
#include "access/view_reader.h"
#include "values/error.h"
#include "values/messages.h"
#include "values/string_stack.h"
#include "vdb/driver/access_bracket.h"
#include "vdb/driver/driver.h"

namespace cantaro::access {
namespace {

// One value for the whole process, handed out by reference so that the setter and Build share it;
// 4u << 20 is 4 * 1,048,576 = 4,194,304 bytes.
size_t& SortMemory() {
  static size_t bytes = 4u << 20;
  return bytes;
}

// Build passes the address of this counter to the sort reader; being thread-local, it tells a
// thread only about sorts built on that same thread.
size_t& LastRuns() {
  thread_local size_t runs = 0;
  return runs;
}

int Error() { return values::GetErrorCode(); }

// True for an empty text too, since nothing other than a space is found in it; a tab is not blank
// here.
bool Blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// The state of one view on one thread. The reader is built lazily: a change of filter, order or
// match only drops it, and the next read or position set builds it from what is then in force.
class ViewObject {
 public:
  explicit ViewObject(ViewDecl* decl) : decl_(decl) {
    if (decl->filter) SetFilter(decl->filter);
    if (decl->order) SetOrder(decl->order);
  }

  // Runs `op`; answers the operation's value and sets *error.
  int32_t Perform(int32_t op, const DriverArg* args, int arg_count, int* error);
  // The reader goes before the match changes because Build gave it a pointer to filter_, not a
  // filter of its own.
  void SetMatch(std::shared_ptr<ViewMatch> match) {
    reader_.reset();
    filter_.match = std::move(match);
  }

 private:
  FileDecl* Primary() const { return decl_->files[0]; }
  // Binds against this thread's instance of the file, so the variables read the record buffer that
  // this thread's reads fill.
  std::vector<FieldBinding> Bind() const {
    return BindProjectedFields(*ThreadInstance(Primary()), decl_->description);
  }
  void SetFilter(std::string_view text);
  void SetOrder(std::string_view text);
  void SetProperty();
  int Build();
  int Read(bool forward);
  KeyDecl* CurrentKey() const;
  void FollowCurrentKey();

  ViewDecl* decl_;
  bool open_ = false;
  ViewFilter filter_;
  bool has_filter_ = false;
  std::vector<OrderItem> order_;
  // Declared after filter_, which the readers point into, so that it is destroyed first.
  std::unique_ptr<ViewReader> reader_;
  KeyDecl* built_key_ = nullptr;  // the key a base reader reads through
  // Whether operation 61 has a record to answer for: set by a successful read and by a stop of the
  // match.
  bool current_ = false;
  // Set by operation 81 and used up by the next read that gets a reader; an open or a position set
  // drops it.
  bool pending_start_ = false;
  std::string pending_values_;
  size_t pending_count_ = 0;
};

// The old terms go before the new text is compiled, so a blank or refused text never leaves the
// previous filter in force.
void ViewObject::SetFilter(std::string_view text) {
  reader_.reset();
  filter_.terms.clear();
  has_filter_ = false;
  if (text.find_first_not_of(" \t") == std::string_view::npos) return;
  // Binding comes before compiling, so that field names in the text can be resolved.
  filter_.bindings = Bind();
  std::unique_ptr<values::Expression> compiled = values::CompileExpression(text);
  if (!compiled) return;  // a text that does not compile leaves the view unfiltered
  filter_.terms = SplitAndTerms(*compiled);
  has_filter_ = true;
}

// All or nothing: one bad item empties the list, and the view then reads through the base source
// instead of sorting.
void ViewObject::SetOrder(std::string_view text) {
  reader_.reset();
  Bind();
  std::vector<OrderItem> items;
  if (!ParseOrderList(text, &items)) items.clear();
  order_ = std::move(items);
}

void ViewObject::SetProperty() {
  // Popped in reverse of the pushing order: the value lies on top of the number.
  std::string value = values::PopString();
  std::string number_text = values::PopString();
  int32_t number = 0;
  // from_chars accepts no leading blanks. When no number is found, 0 remains, which matches
  // neither property and so is ignored.
  size_t lead = number_text.find_first_not_of(' ');
  if (lead != std::string::npos)
    std::from_chars(number_text.data() + lead, number_text.data() + number_text.size(), number);
  if (number == kViewFilter) SetFilter(value);
  else if (number == kViewOrder) SetOrder(value);
}

KeyDecl* ViewObject::CurrentKey() const {
  FileDecl* file = Primary();
  int32_t n = CallFile(vdb::kOpGetCurrentKeyNumber, file);
  if (Error() != 0) values::ClearError();
  // Key numbers are 1-based: 2 answers keys[1]. Null stands for no key, that is, reading in record
  // order.
  if (n <= 0 || n > file->key_count || file->keys == nullptr) return nullptr;
  return file->keys[n - 1];
}

int ViewObject::Build() {
  Bind();
  // A match alone is enough to need the filter stage; with neither filter nor match the reader
  // gets null.
  const ViewFilter* filter = has_filter_ || filter_.match ? &filter_ : nullptr;
  if (order_.empty()) {
    built_key_ = CurrentKey();
    reader_ = MakeBaseReader(Primary(), built_key_, filter);
    return 0;
  }
  int error = 0;
  reader_ = MakeSortReader(Primary(), filter, order_, SortMemory(), &error, &LastRuns());
  return error;
}

void ViewObject::FollowCurrentKey() {
  // Reading through the file follows whatever sequence the file has; when the application
  // has positioned another key since the reader was built, its positions and its restart
  // after the end must follow that key too.
  if (reader_ && order_.empty() && CurrentKey() != built_key_) reader_.reset();
}

int ViewObject::Read(bool forward) {
  if (!open_) return values::kMsgFileNotOpen;
  FollowCurrentKey();
  if (!reader_) {
    if (int e = Build(); e != 0) return e;
  }
  if (pending_start_) {
    // Cleared before the start is tried, so a start that fails is not repeated by the read after
    // it.
    pending_start_ = false;
    int e = pending_count_ > 0 ? reader_->StartAtValues(pending_values_, pending_count_)
                               : reader_->Start();
    if (e != 0) return e;
  }
  current_ = false;
  int e = reader_->Read(forward);
  if (e == values::kMsgRecordNotAvailable && reader_->StoppedByMatch()) {
    // Stopped by the match: the record it stopped at stays current, so that its
    // position resumes the reading.
    current_ = true;
    return e;
  }
  if (e == values::kMsgRecordNotAvailable) {
    (void)reader_->Start();  // the following read begins again at the first record
    // Clears only what Start may have posted; the 33 itself travels in e, and ViewEntry posts it
    // at the end.
    values::ClearError();
  }
  current_ = e == 0;
  return e;
}

int32_t ViewObject::Perform(int32_t op, const DriverArg* args, int arg_count, int* error) {
  // A missing argument counts as 0, so operation 49 without one reads nothing and 81 without one
  // starts at the beginning.
  auto arg = [&](int i) { return i < arg_count ? static_cast<int32_t>(args[i]) : 0; };
  *error = 0;
  switch (op) {
    case vdb::kOpOpenFile:
      // Filter, order and match survive an open, so they can be set before it; only a close
      // discards them.
      reader_.reset();
      current_ = pending_start_ = false;
      open_ = true;
      return 0;
    case vdb::kOpSetProperty:
      SetProperty();
      // A refused filter or order is no error of the operation: what compiling or parsing posted
      // is wiped here.
      values::ClearError();
      return 0;
    case vdb::kOpReadNext:
    case vdb::kOpReadPrevious: *error = Read(op == vdb::kOpReadNext); return 0;
    case vdb::kOpSkipRecords: {
      vdb::AccessBracket bracket(Primary());  // n reads as one
      int32_t n = arg(0);
      // Counted in 64 bits because -n of the lowest int32_t, -2,147,483,648, does not fit in 32. n
      // = -3 makes up to three backward reads, n = 0 none.
      for (int64_t i = 0; i < (n < 0 ? -int64_t{n} : n) && *error == 0; ++i) *error = Read(n > 0);
      return 0;
    }
    case kOpStartAtOrderValues: {
      int32_t k = arg(0);
      // Values up to 0 are sorted out before the cast, which would turn a negative k into a huge
      // count. With two order items, k = 5 becomes 2.
      pending_count_ = k <= 0 ? 0 : std::min<size_t>(static_cast<size_t>(k), order_.size());
      // The values are taken now, so later changes to the record buffer do not move the start.
      pending_values_ = EncodeOrderValues(order_, pending_count_);
      pending_start_ = true;
      return 0;
    }
    case vdb::kOpGetFilePosition:
      if (!current_ || !reader_) {
        // An empty string is pushed even on failure, so a caller that pops the answer finds one on
        // the stack.
        values::PushCopy("");
        *error = values::kMsgRecordNotAvailable;
        return 0;
      }
      values::PushCopy(reader_->Position());
      return 0;
    case vdb::kOpResetFilePosition: {
      // Popped before any check, so the string stack is left the same on each way out.
      std::string position = values::PopString();
      if (!open_) {
        *error = values::kMsgFileNotOpen;
        return 0;
      }
      if (Blank(position)) {
        *error = values::kMsgRecordNotFound;  // as the file driver refuses a blank position
        return 0;
      }
      FollowCurrentKey();
      if (!reader_) *error = Build();
      if (*error == 0) *error = reader_->SetAt(position);
      // An explicit position outranks an earlier operation 81, even when setting it failed.
      pending_start_ = false;
      return 0;
    }
    case vdb::kOpGetAtFilePosition: {
      std::string position = values::PopString();
      uint32_t number = Blank(position) ? 0 : PositionRecordNumber(position);
      if (number == 0) {
        *error = values::kMsgRecordNotFound;
        return 0;
      }
      std::string text;
      // The record number goes to the driver as four bytes, highest first: 258 is pushed as 0, 0,
      // 1, 2. The view's reader and current_ are not touched.
      for (int i = 3; i >= 0; --i) text.push_back(static_cast<char>(number >> (8 * i)));
      values::PushCopy(text);
      CallFile(vdb::kOpGetAtFilePosition, Primary());
      *error = Error();
      return 0;
    }
    case vdb::kOpCountRecords: {
      // -1 says the count is not known without reading; no error goes with it.
      if (has_filter_ || filter_.match || !order_.empty()) return -1;
      KeyDecl* key = CurrentKey();
      int32_t n =
          key ? CallKey(vdb::kOpCountKeyEntries, key) : CallFile(vdb::kOpCountRecords, Primary());
      *error = Error();
      return n;
    }
    case vdb::kOpDeleteRecord:
    case vdb::kOpPutRecord:
    case vdb::kOpHoldNext:
    case vdb::kOpHoldNextFor:
    case vdb::kOpReleaseHeld:
    case vdb::kOpWatchNext: {
      std::vector<DriverArg> passed(args, args + arg_count);
      FileDecl* file = ThreadInstance(Primary());
      int32_t value = file->driver ? file->driver(op, file, passed.data(), arg_count) : 0;
      *error = Error();
      return value;
    }
    default: *error = values::kMsgUnsupportedFunction; return 0;
  }
}

using ViewObjects = std::map<std::pair<const ViewDecl*, int>, std::unique_ptr<ViewObject>>;

// Keyed by the declaration's address and the thread number, so a view must be closed on its own
// thread before its declaration goes away; otherwise the object stays behind with a pointer to it.
ViewObjects& Objects() {
  static ViewObjects objects;
  return objects;
}

}  // namespace

int32_t ViewEntry(int32_t operation, ViewDecl* view, const DriverArg* args, int arg_count) {
  values::ClearError();
  if (view == nullptr || view->files == nullptr || view->files[0] == nullptr) {
    values::PostError(values::kMsgFileNotOpen);
    return 0;
  }
  auto key = std::make_pair(static_cast<const ViewDecl*>(view), CurrentThreadNumber());
  if (operation == vdb::kOpCloseFile) {
    // Handled here because an object cannot remove itself while its own Perform runs. Closing a
    // view that has no object does nothing.
    Objects().erase(key);
    return 0;
  }
  // Any operation but close creates the object, which is how a property set before the open is
  // kept.
  std::unique_ptr<ViewObject>& object = Objects()[key];
  if (!object) object = std::make_unique<ViewObject>(view);
  int error = 0;
  int32_t value = object->Perform(operation, args, arg_count, &error);
  // Posted last, so that calls made inside Perform cannot clear the view's own error.
  if (error != 0) values::PostError(error);
  return value;
}

void SetViewMatch(ViewDecl* view, std::shared_ptr<ViewMatch> match) {
  if (view == nullptr || view->files == nullptr || view->files[0] == nullptr) return;
  auto key = std::make_pair(static_cast<const ViewDecl*>(view), CurrentThreadNumber());
  std::unique_ptr<ViewObject>& object = Objects()[key];
  // Created on demand as in ViewEntry, so a match can be set before the view is opened.
  if (!object) object = std::make_unique<ViewObject>(view);
  object->SetMatch(std::move(match));
}

int32_t CallView(int32_t operation, ViewDecl* view, std::initializer_list<DriverArg> args) {
  if (view == nullptr || view->driver == nullptr) {
    values::PostError(values::kMsgFileNotOpen);
    return 0;
  }
  std::vector<DriverArg> all(args);
  return view->driver(operation, view, all.data(), static_cast<int>(all.size()));
}

void SetViewProperty(ViewDecl* view, int32_t property, std::string_view value) {
  values::PushNumber(property);
  values::PushCopy(value);
  CallView(vdb::kOpSetProperty, view);
}

void SetViewSortMemory(size_t bytes) { SortMemory() = bytes; }
size_t ViewSortMemory() { return SortMemory(); }
size_t LastViewSortRuns() { return LastRuns(); }

}  // namespace cantaro::access
