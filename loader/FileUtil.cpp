// Checks of the files a user asks to open.
#include "loader/FileUtil.h"

#include "classfile/ClassFileUtil.h"
#include "classfile/Constant.h"
#include "util/Array.h"
#include "util/ClassFileInput.h"
#include "util/Exception.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include <cstdint>

namespace {

// Decides whether a path the user gave can be opened, and works out where a single class file sits
// in its package tree. CheckFile picks one of three checks by suffix; each of them hands its
// suffix and magic number to CheckInputFile, which stops at the first failing step and logs one
// warning. GetClassFileRootAndEntry works apart from them: it parses the file up to its own class
// name and compares that name with the end of the path. Nothing is kept between calls.
constexpr uint32_t kClassMagic = 0xCAFEBABE;
constexpr uint32_t kArchiveMagic = 0x504B0304;

// The steps shared by the three checks; magic is read only when checkMagic is set.
bool CheckInputFile(const wxString& path, const wchar_t* operation, const wchar_t* suffix, bool checkMagic,
                    uint32_t magic) {
    // Only the path is put in lower case, so suffix has to be passed in lower case to match.
    if (!path.Lower().EndsWith(suffix)) {
        wxLogWarning(wxS("%s('%s'): Invalid suffix."), operation, path);
        return false;
    }
    if (!wxFileName::FileExists(path)) {
        wxLogWarning(wxS("%s('%s'): File not exists."), operation, path);
        return false;
    }
    wxFFile file;
    {
        // wxWidgets would log its own error when the open fails; silencing it leaves one warning
        // for the user. The block ends before the IsOpened test, or the warning there would be
        // swallowed too.
        wxLogNull quiet;
        file.Open(path, wxS("rb"));
    }
    if (!file.IsOpened()) {
        wxLogWarning(wxS("%s('%s'): Can not read file."), operation, path);
        return false;
    }
    // A log file is done here, so an empty one passes.
    if (!checkMagic)
        return true;
    wxFileOffset length = file.Length();
    if (length == wxInvalidOffset || length < 4) {
        wxLogWarning(wxS("%s('%s'): Invalid size."), operation, path);
        return false;
    }
    unsigned char bytes[4];
    // The bytes are joined most significant first whatever the machine's byte order: CA FE BA BE
    // gives 0xCAFEBABE.
    if (file.Read(bytes, 4) != 4 || ((uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) |
                                     (uint32_t(bytes[2]) << 8) | bytes[3]) != magic) {
        wxLogWarning(wxS("%s('%s'): Invalid magic number."), operation, path);
        return false;
    }
    return true;
}

} // namespace

wxString FileUtil::NormalizePath(const wxString& path) {
    if (path.empty())
        return path;
    wxFileName name(path);
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    return name.GetFullPath();
}

FileUtil::FileKind FileUtil::GetFileKind(const wxString& path) {
    wxString lower = path.Lower();
    if (lower.EndsWith(wxS(".class")))
        return kClassFile;
    if (lower.EndsWith(wxS(".jar")))
        return kArchive;
    if (lower.EndsWith(wxS(".log")))
        return kLogFile;
    return kUnknown;
}

bool FileUtil::CheckFile(const wxString& path) {
    switch (GetFileKind(path)) {
    case kClassFile:
        return CheckClassFile(path);
    case kArchive:
        return CheckJarFile(path);
    case kLogFile:
        return CheckLogFile(path);
    default:
        return false;
    }
}

bool FileUtil::CheckClassFile(const wxString& path) {
    return CheckInputFile(path, L"FileUtil::CheckClassFile", L".class", true, kClassMagic);
}

bool FileUtil::CheckJarFile(const wxString& path) {
    return CheckInputFile(path, L"FileUtil::CheckJarFile", L".jar", true, kArchiveMagic);
}

bool FileUtil::CheckLogFile(const wxString& path) {
    return CheckInputFile(path, L"FileUtil::CheckLogFile", L".log", false, 0);
}

// The fields are read in file order without seeking back, so no step before thisIndex can be
// dropped or moved. Every rejection comes before the first assignment, so root and entry keep
// their old values when this throws.
void FileUtil::GetClassFileRootAndEntry(const wxString& path, wxString& root, wxString& entry) {
    wxLogNull quiet;
    wxFFileInputStream stream(path);
    if (!stream.IsOk())
        throw new LoaderException(wxString::Format(wxS("'%s' not found."), path));
    ClassFileInput input(&stream);
    if (input.ReadUnsignedInt() != kClassMagic)
        throw new DeserializationException(wxS("Invalid magic number."));
    input.Skip(4); // minor and major version
    PtrArray<Constant> constants;
    ClassFileUtil::DeserializeConstants(input, constants);
    input.Skip(2); // access flags
    uint16_t thisIndex = input.ReadUnsignedShort();
    if (thisIndex >= constants.GetSize())
        throw new OutOfBoundException(wxS("Index out of bounds"));
    const Constant* thisClass = constants[thisIndex];
    // The tag is tested before the cast because static_cast does not check the type itself.
    if (thisClass == nullptr || thisClass->tag != Constant::kClass)
        throw new DeserializationException(wxS("Invalid contant pool."));
    uint32_t nameIndex = static_cast<const ConstantClass*>(thisClass)->nameIndex;
    if (nameIndex >= constants.GetSize() || constants[nameIndex] == nullptr ||
        constants[nameIndex]->tag != Constant::kUtf8)
        throw new DeserializationException(wxS("Invalid contant pool."));
    const wxString& className = static_cast<const ConstantUtf8*>(constants[nameIndex])->text;
    if (className.empty())
        throw new DeserializationException(wxS("Invalid contant pool."));
    entry = className + wxS(".class");

    const wxString separator = wxFileName::GetPathSeparator();
    wxString ending = entry;
    // Class names use '/' on every platform, while path uses the platform's separator.
    ending.Replace(wxS("/"), separator);
    // The ending must start a path component: /src/xa/b/C.class is no root /src/x for a/b/C.
    if (path.length() > ending.length() && path.EndsWith(ending) &&
        path.substr(path.length() - ending.length() - 1, 1) == separator) {
        // For /src/a/b/C.class and the class a/b/C, 16 - 11 = 5 characters are kept: /src/ with
        // its separator.
        root = path.substr(0, path.length() - ending.length());
        return;
    }
    // The folders do not mirror the package, so the file's own folder becomes the root; a bare
    // C.class gives ./ on Unix.
    size_t last = path.find_last_of(separator);
    root = last == wxString::npos ? wxS(".") + separator : path.substr(0, last + 1);
}
