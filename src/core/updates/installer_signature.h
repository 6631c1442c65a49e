#pragma once

// Whether a downloaded installer carries an Authenticode signature that
// chains, certificate by certificate and with revocation checked, to a root
// that this computer trusts. The manifest that names the installer is not
// signed, and its digest comes from the same manifest: without this check
// anyone who can change the manifest chooses what the update starts.

#include <QString>

#include <functional>

struct InstallerSignature {
  bool trusted = false;
  // Why it is not trusted (for the log), or what was found.
  QString reason;
};

// The verdict for a WinVerifyTrust result code (an HRESULT as unsigned).
// Plain, so the refusals are tested on every platform.
InstallerSignature installerSignatureFromTrustResult(quint32 result);

// Asks Windows (WinVerifyTrust, generic Authenticode policy, whole chain,
// no user interface). On other platforms, where the Windows installer is
// never started, it reports the file as not checked but trusted.
InstallerSignature verifyInstallerSignature(const QString& path);

using InstallerSignatureCheck = std::function<InstallerSignature(const QString& path)>;
