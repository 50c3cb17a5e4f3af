/*
 * Decides what the song form answers its caller, acting on the file and the window only through
 * FormOps. No state is kept between calls. The response and the closing of the window are separate
 * matters: a cancelled response can leave the form open for more editing.
 */
#include "app/form_logic.h"

#include "app/thread_data.h"
#include "app/warning_text.h"

namespace cantaro::app {

FormRequest TakeFormRequest(int32_t thread_request) {
  if (thread_request == kRequestCopy) return {kRequestInsert, true};
  return {thread_request, false};
}

std::string_view FormTitle(int32_t request) {
  return request == kRequestChange ? kTitleChanging : kTitleAdding;
}

int32_t RunFormDelete(FormOps& ops) {
  if (ops.Warn(kWarnConfirmDelete) != kButtonOk) return kResponseCancelled;
  // Retries have no limit; the wait cursor is off again before each question is asked.
  for (;;) {
    ops.WaitCursor(true);
    const int failed = ops.DeleteSongRecord();
    ops.WaitCursor(false);
    if (!failed) return kResponseCompleted;
    if (ops.Warn(kWarnDeleteRetry) != kButtonYes) return kResponseCancelled;
  }
}

int32_t SaveForm(int32_t request, FormOps& ops) {
  if (request == kRequestInsert) {
    if (ops.AddRecord() == 0) {
      ops.PostClose();
      return kResponseCompleted;
    }
    ops.Warn(kWarnInsertError);
    ops.KeepEditing(false);
    return kResponseCancelled;
  }
  // Every request other than an insert is saved as a change.
  for (;;) {
    ops.WaitCursor(true);
    const int failed = ops.UpdateSongRecord();
    ops.WaitCursor(false);
    if (!failed) {
      ops.PostClose();
      return kResponseCompleted;
    }
    switch (ops.Warn(kWarnChangeRetry)) {
      // This continue belongs to the for loop, so Yes runs the whole update again.
      case kButtonYes: continue;
      case kButtonNo: ops.PostClose(); return kResponseCancelled;
      case kButtonCancel: ops.KeepEditing(true); return kResponseCancelled;
      default: return kResponseCancelled;  // the box closed without a button: stay
    }
  }
}

}  // namespace cantaro::app
