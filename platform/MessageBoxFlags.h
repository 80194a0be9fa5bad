#pragma once
// The flag values and answers of the desktop message box, shared by every window and dialog
// that asks the user something, whichever layer it lives in.

// Message-box flags and answers, with the values of the Windows message box.
namespace MsgBox {
inline constexpr int Ok = 0;
inline constexpr int OkCancel = 1;
inline constexpr int AbortRetryIgnore = 2;
inline constexpr int YesNoCancel = 3;
inline constexpr int YesNo = 4;
inline constexpr int RetryCancel = 5;
inline constexpr int ButtonsMask = 0x0F;

inline constexpr int IconError = 16;
inline constexpr int IconQuestion = 32;
inline constexpr int IconWarning = 48;
inline constexpr int IconInformation = 64;
inline constexpr int IconMask = 0xF0;

inline constexpr int DefaultButton2 = 0x100;
inline constexpr int DefaultButton3 = 0x200;
inline constexpr int DefaultButtonMask = 0xF00;

inline constexpr int IdOk = 1;
inline constexpr int IdCancel = 2;
inline constexpr int IdAbort = 3;
inline constexpr int IdRetry = 4;
inline constexpr int IdIgnore = 5;
inline constexpr int IdYes = 6;
inline constexpr int IdNo = 7;

// The answer that declines: No for Yes/No, Cancel where there is one, Abort for
// Abort/Retry/Ignore, OK for a box with only OK.
int DecliningAnswer(int flags);
} // namespace MsgBox
