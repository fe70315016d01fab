#pragma once

// The failure code of the last file operation, raised where a run checks it.

#include "conversion/Failures.h"

namespace marrowick {

// File operations never throw: they record their failure here and go on,
// and the check at the points where the run may report one raises it.
class PendingIoCode {
  public:
    // A later failure replaces an earlier one; 0 records nothing.
    void Record(int code) noexcept {
        if (code != 0) code_ = code;
    }

    // Raises FileIoError for the recorded code, if any, and resets it.
    void Check() {
        if (code_ != 0) {
            const int code = code_;
            code_ = 0;
            throw FileIoError(code);
        }
    }

  private:
    int code_ = 0;
};

}  // namespace marrowick
