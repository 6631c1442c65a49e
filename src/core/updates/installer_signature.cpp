/*
 * Runs the Windows signature check on a file and turns its result code into a verdict with a
 * reason for the log. AppUpdateService::install calls it on a worker thread once digest and size
 * have matched, and starts the installer only when the verdict's trusted flag is set; otherwise it
 * deletes the file. The mapping from code to verdict is kept apart from the Windows call, so it
 * builds on every platform.
 */
#include "core/updates/installer_signature.h"

#ifdef Q_OS_WIN
// windows.h first: the other Win32 headers expect its definitions.
#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>
#endif

namespace trust_result {

// WinVerifyTrust's answers, by value, so that the mapping is the same on
// every platform.
constexpr quint32 kNoSignature = 0x800B0100;        // TRUST_E_NOSIGNATURE
constexpr quint32 kSubjectNotTrusted = 0x800B0004;  // TRUST_E_SUBJECT_NOT_TRUSTED
constexpr quint32 kExplicitDistrust = 0x800B0111;   // TRUST_E_EXPLICIT_DISTRUST
constexpr quint32 kUntrustedRoot = 0x800B0109;      // CERT_E_UNTRUSTEDROOT
constexpr quint32 kChaining = 0x800B010A;           // CERT_E_CHAINING
constexpr quint32 kExpired = 0x800B0101;            // CERT_E_EXPIRED
constexpr quint32 kRevoked = 0x800B010C;            // CERT_E_REVOKED
constexpr quint32 kBadDigest = 0x80096010;          // TRUST_E_BAD_DIGEST
constexpr quint32 kSecuritySettings = 0x80092026;   // CRYPT_E_SECURITYSETTINGS
constexpr quint32 kRevocationOffline = 0x80092013;  // CRYPT_E_REVOCATION_OFFLINE
constexpr quint32 kFileError = 0x800B0003;          // TRUST_E_SUBJECT_FORM_UNKNOWN

}  // namespace trust_result

// Only 0 sets the trusted flag; a code not listed here falls to the default and is refused as
// well.
InstallerSignature installerSignatureFromTrustResult(quint32 result) {
  using namespace trust_result;
  switch (result) {
    case 0:
      return {true, QStringLiteral("signed by a trusted publisher")};
    case kNoSignature:
      return {false, QStringLiteral("not signed")};
    case kSubjectNotTrusted:
    case kExplicitDistrust:
    case kSecuritySettings:
      return {false, QStringLiteral("signature not trusted on this computer")};
    case kUntrustedRoot:
    case kChaining:
      return {false, QStringLiteral("signature does not chain to a trusted root")};
    case kExpired:
      return {false, QStringLiteral("signing certificate expired")};
    case kRevoked:
      return {false, QStringLiteral("signing certificate revoked")};
    // Being unable to reach the revocation data counts as a refusal, so an update can fail on a
    // computer that is partly offline.
    case kRevocationOffline:
      return {false, QStringLiteral("revocation of the signature could not be checked")};
    case kBadDigest:
      return {false, QStringLiteral("file changed after signing")};
    case kFileError:
      return {false, QStringLiteral("not a signable file")};
    default:
      // Padded to eight hexadecimal digits: a result of 5 reads 0x00000005.
      return {false, QStringLiteral("signature check failed (0x%1)").arg(result, 8, 16, QLatin1Char('0'))};
  }
}

#ifdef Q_OS_WIN

InstallerSignature verifyInstallerSignature(const QString& path) {
  // Has to outlive both WinVerifyTrust calls, because fileInfo keeps a pointer into it.
  const std::wstring file = path.toStdWString();
  WINTRUST_FILE_INFO fileInfo{};
  fileInfo.cbStruct = sizeof(fileInfo);
  fileInfo.pcwszFilePath = file.c_str();

  // Zeroed first, so the members not set below are null or 0.
  WINTRUST_DATA data{};
  data.cbStruct = sizeof(data);
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &fileInfo;
  // VERIFY leaves state open behind a handle stored in data; the closing call must therefore get
  // the same structure.
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  data.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN;

  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  // The verdict is taken from this call alone; the return value of the closing call is ignored. An
  // invalid window handle says that no user is there to answer.
  const LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  // The verification's state is released whatever the verdict.
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  // LONG is signed, so failure codes arrive as negative numbers; the cast restores the unsigned
  // form that the constants use.
  return installerSignatureFromTrustResult(static_cast<quint32>(result));
}

#else

// The path is never looked at, so even a missing file gets this answer.
InstallerSignature verifyInstallerSignature(const QString&) {
  return {true, QStringLiteral("not checked on this platform")};
}

#endif
