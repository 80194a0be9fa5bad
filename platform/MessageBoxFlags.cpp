#include "platform/MessageBoxFlags.h"

namespace MsgBox {

int DecliningAnswer(int flags)
{
    switch (flags & ButtonsMask) {
    case OkCancel:
    case YesNoCancel:
    case RetryCancel:
        return IdCancel;
    case AbortRetryIgnore:
        return IdAbort;
    case YesNo:
        return IdNo;
    default:
        return IdOk;
    }
}

} // namespace MsgBox
