/*
 * Reads one file for a tool, through a view when a filter or an order is given and directly
 * otherwise. Open tries both texts in a binding scope of its own before passing them to the view
 * as properties. From then on open_ routes ReadNext and has the destructor close the view and pop
 * the scope.
 */
#include "access/view_export.h"

#include <vector>

#include "access/call.h"
#include "access/view_order.h"
#include "values/bind.h"
#include "values/error.h"
#include "values/expr.h"
#include "vdb/driver/driver.h"

namespace cantaro::access {

ViewReading::ViewReading(FileDecl* file) : file_(file) {
  files_[0] = file;
  view_.driver = &ViewEntry;
  view_.files = files_;
}

ViewReading::~ViewReading() {
  if (!open_) return;
  CallView(vdb::kOpCloseFile, &view_);
  values::PopScope();
}

std::string ViewReading::Open(const std::string& filter, const std::string& order) {
  if (filter.empty() && order.empty()) return "";
  values::PushScope();
  // Set before the checks, so that the destructor pops the scope even when a text is refused.
  open_ = true;
  BindProjectedFields(*file_, nullptr);
  if (!filter.empty() && !values::CompileExpression(filter))
    return "the filter does not compile: " + filter;
  std::vector<OrderItem> items;
  if (!order.empty() && (!ParseOrderList(order, &items) || items.empty()))
    return "the order names something that is not a field: " + order;
  values::ClearError();
  CallView(vdb::kOpOpenFile, &view_);
  SetViewProperty(&view_, kViewFilter, filter);
  SetViewProperty(&view_, kViewOrder, order);
  return "";
}

int ViewReading::ReadNext() {
  if (open_) CallView(vdb::kOpReadNext, &view_);
  else CallFile(vdb::kOpReadNext, file_);
  return values::GetErrorCode();
}

}  // namespace cantaro::access
