/*
 * Shows the Windows file and folder dialogs and turns their answers into Qt values. Each pick
 * packs its options into an args struct, copies that to a thread of its own through runOnOwnThread
 * and awaits the result. The file path calls GetOpenFileNameW, looked up at run time, and splits
 * its buffer into paths; the folder path drives IFileOpenDialog inside a COM apartment. A cancel
 * comes back as nullopt, or as an empty list from pickFiles, while failing COM calls throw
 * WindowsError.
 */
#include "ui/pickers/file_picker_windows.h"

#ifdef Q_OS_WIN

#include "core/base/worker_thread.h"

// windows.h first: the other Win32 headers expect its definitions.
#include <windows.h>

#include <commdlg.h>
#include <shobjidl.h>

#include <string>
#include <vector>

namespace {

// Counts wchar_t units, not bytes, and serves as both the buffer's size and nMaxFile; the two must
// agree or the dialog could write past the end.
constexpr DWORD kFileBufferChars = 2129920;
constexpr DWORD kOpenFlags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
using GetOpenFileNameWFn = BOOL(WINAPI*)(LPOPENFILENAMEW);

// Success codes other than S_OK pass, such as the S_FALSE of CoInitializeEx for a thread already
// initialised, which still needs its CoUninitialize.
void throwIfFailed(HRESULT hr) {
  if (FAILED(hr)) throw WindowsError(hr);
}

// Releases a COM interface when the scope ends, also on failure.
template <typename T>
class ComRef {
 public:
  ComRef() = default;
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ~ComRef() {
    if (m_ptr) m_ptr->Release();
  }
  // For calls that hand back an interface. Use it on an empty ComRef: a pointer already held would
  // be overwritten without its Release.
  T** out() { return &m_ptr; }
  T* get() const { return m_ptr; }
  T* operator->() const { return m_ptr; }

 private:
  T* m_ptr = nullptr;
};

// Keeps a DLL loaded for as long as functions taken from it may be called; get() is null when
// loading failed.
class LibraryRef {
 public:
  explicit LibraryRef(const wchar_t* name) : m_module(LoadLibraryW(name)) {}
  LibraryRef(const LibraryRef&) = delete;
  LibraryRef& operator=(const LibraryRef&) = delete;
  ~LibraryRef() {
    if (m_module) FreeLibrary(m_module);
  }
  HMODULE get() const { return m_module; }

 private:
  HMODULE m_module;
};

// Must be declared before the ComRefs of its scope, so that they release their interfaces before
// CoUninitialize runs. If the constructor throws, the destructor is not run and the calls stay
// balanced.
class ComApartment {
 public:
  ComApartment() {
    throwIfFailed(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() { CoUninitialize(); }
};

}  // namespace

// The cast to quint32 prints a negative code as its eight hex digits: -2147467259 becomes
// 0x80004005.
WindowsError::WindowsError(long hresult)
    : AppException(
          QStringLiteral("Windows error 0x%1").arg(static_cast<quint32>(hresult), 8, 16, QLatin1Char('0'))),
      m_hresult(hresult) {}

QString FilePickerWindows::fileTypeToFileFilter(FileType type,
                                                const std::optional<QStringList>& allowedExtensions) {
  return file_dialog::fileTypeToFileFilter(type, allowedExtensions);
}

QStringList FilePickerWindows::extractSelectedFilesFromOpenFileNameW(const OPENFILENAMEW& record) {
  return file_dialog::extractSelectedFiles(reinterpret_cast<const char16_t*>(record.lpstrFile),
                                           record.nMaxFile);
}

void FilePickerWindows::registerWith() {
  FilePickerPlatform::setInstance(std::make_unique<FilePickerWindows>());
}

QCoro::Task<std::optional<PlatformFile>> FilePickerWindows::pickFile(
    FileType type, std::optional<QStringList> allowedExtensions) {
  auto pick = _pickFilesInternal(type, std::move(allowedExtensions), false);
  const QList<PlatformFile> files = co_await pick;
  if (files.isEmpty()) co_return std::nullopt;
  co_return files.first();
}

QCoro::Task<QList<PlatformFile>> FilePickerWindows::pickFiles(QStringList extensions) {
  auto pick = _pickFilesInternal(FileType::custom, std::move(extensions), true);
  co_return co_await pick;
}

QCoro::Task<QList<PlatformFile>> FilePickerWindows::_pickFilesInternal(
    FileType type, std::optional<QStringList> allowedExtensions, bool allowMultiple) {
  // Refused here rather than on the worker, so the caller gets the argument error.
  file_dialog::filterPairs(type, allowedExtensions);
  // The extensions are moved from here, so the check above has to come first.
  const OpenSaveFileArgs args{type, std::move(allowedExtensions), allowMultiple};
  auto worker = runOnOwnThread<std::optional<QStringList>>([args]() { return _callPickFiles(args); });
  const std::optional<QStringList> paths = co_await worker;
  QList<PlatformFile> files;
  // Stored as plain PlatformFile; nothing is lost, as WindowsPlatformFile adds no fields and its
  // kind text lives in the base.
  for (const QString& path : paths.value_or(QStringList{})) files << WindowsPlatformFile(path);
  co_return files;
}

std::optional<QStringList> FilePickerWindows::_callPickFiles(OpenSaveFileArgs args) {
  FilePickerWindows picker;
  return picker._pickFiles(args);
}

std::optional<QStringList> FilePickerWindows::_pickFiles(const OpenSaveFileArgs& args) {
  const LibraryRef library(L"comdlg32.dll");
  if (!library.get()) return std::nullopt;
  const auto getOpenFileName = reinterpret_cast<GetOpenFileNameWFn>(
      reinterpret_cast<void*>(GetProcAddress(library.get(), "GetOpenFileNameW")));
  if (!getOpenFileName) return std::nullopt;

  // The filter holds NULs of its own; c_str() adds the terminating one.
  const std::wstring filter = fileTypeToFileFilter(args.type, args.allowedExtensions).toStdWString();
  std::vector<wchar_t> buffer(kFileBufferChars, L'\0');
  const std::wstring initialDirectory;
  const std::wstring title = L"Select File";

  // The record borrows pointers to the strings and buffer above, which must outlive the call.
  OPENFILENAMEW record{};
  record.lStructSize = sizeof(OPENFILENAMEW);
  record.hwndOwner = nullptr;
  record.lpstrFilter = filter.c_str();
  record.nFilterIndex = 0;
  record.lpstrFile = buffer.data();
  record.nMaxFile = kFileBufferChars;
  record.lpstrInitialDir = initialDirectory.c_str();
  record.lpstrTitle = title.c_str();
  record.Flags = kOpenFlags | (args.allowMultiple ? OFN_ALLOWMULTISELECT : 0);

  // Zero covers both a cancel and an error such as a full buffer, so the caller sees no
  // difference.
  if (getOpenFileName(&record) != 1) return std::nullopt;
  return extractSelectedFilesFromOpenFileNameW(record);
}

QCoro::Task<std::optional<QString>> FilePickerWindows::getDirectoryPath() {
  const DirectoryDialogArgs args{};
  auto worker = runOnOwnThread<std::optional<QString>>([args]() { return _getDirectoryPathIsolate(args); });
  co_return co_await worker;
}

std::optional<QString> FilePickerWindows::_getDirectoryPathIsolate(DirectoryDialogArgs args) {
  const ComApartment apartment;
  ComRef<IFileOpenDialog> dialog;
  throwIfFailed(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_ALL, IID_IFileOpenDialog,
                                 reinterpret_cast<void**>(dialog.out())));

  FILEOPENDIALOGOPTIONS options = 0;
  throwIfFailed(dialog->GetOptions(&options));
  // Added to the options the dialog already has. FOS_FORCEFILESYSTEM limits the choice to items
  // with a file-system path, which SIGDN_FILESYSPATH below asks for.
  throwIfFailed(dialog->SetOptions(options | FOS_NOCHANGEDIR | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM));

  const std::wstring title = args.dialogTitle.value_or(QStringLiteral("Select Folder")).toStdWString();
  throwIfFailed(dialog->SetTitle(title.c_str()));

  if (args.initialDirectory) {
    ComRef<IShellItem> folder;
    const std::wstring directory = args.initialDirectory->toStdWString();
    throwIfFailed(SHCreateItemFromParsingName(directory.c_str(), nullptr, IID_IShellItem,
                                              reinterpret_cast<void**>(folder.out())));
    throwIfFailed(dialog->SetFolder(folder.get()));
  }

  HWND owner = nullptr;
  if (args.lockParentWindow) {
    owner = args.parentWindowHandle ? reinterpret_cast<HWND>(static_cast<quintptr>(*args.parentWindowHandle))
                                    : GetForegroundWindow();
  }

  const HRESULT shown = dialog->Show(owner);
  // A cancel arrives as a failing HRESULT, so it has to be caught before throwIfFailed.
  if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::nullopt;
  throwIfFailed(shown);

  ComRef<IShellItem> item;
  throwIfFailed(dialog->GetResult(item.out()));
  if (!item.get()) return std::nullopt;

  PWSTR text = nullptr;
  throwIfFailed(item->GetDisplayName(SIGDN_FILESYSPATH, &text));
  // The shell allocates the text; it is freed on leaving the scope, after the QString has copied
  // it.
  struct FreeText {
    PWSTR text;
    ~FreeText() { CoTaskMemFree(text); }
  } freeText{text};
  return QString::fromWCharArray(text);
}

#endif  // Q_OS_WIN
