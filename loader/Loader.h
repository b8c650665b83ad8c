// The interface through which class files and resources are read.
#pragma once

#include "util/ByteBuffer.h"

#include <wx/arrstr.h>
#include <wx/stream.h>
#include <wx/string.h>

/// A source of class files and resource files: a directory tree, an archive or memory.
/// Entries are named by paths with '/' separators relative to the loader's root.
class Loader {
public:
    /// The loader's location text, its key in the loader manager.
    virtual wxString GetLocation() const = 0;

    /// A new stream positioned at the entry's first byte, owned by the caller; null when the
    /// entry does not exist (the directory loader throws LoaderException instead).
    virtual wxInputStream* Load(const wxString& entryPath) = 0;

    /// Replaces bytes by the entry's whole contents; false when the entry does not exist.
    /// Throws LoaderException when it exists but cannot be read (the message says why).
    /// Callers that read many entries pass the same buffer each time, so its storage is
    /// reused. The default reads the stream of Load.
    virtual bool LoadBytes(const wxString& entryPath, ByteBuffer& bytes);

    /// True when the entry exists.
    virtual bool CanLoad(const wxString& entryPath) = 0;

    virtual ~Loader() = default;

    enum Type { kDirectory = 0, kArchive = 1, kMemory = 2 };
    /// 0 directory, 1 archive, 2 memory.
    virtual int GetType() const = 0;

    /// Appends the entry paths of the loader's top-level class files.
    virtual void CollectClassNames(wxArrayString& classNames) = 0;

    /// Appends the entry paths of the loader's named member classes (a/B$C.class, not the
    /// anonymous a/B$1.class or the local a/B$1D.class) whose outer class file it holds.
    virtual void CollectNestedClassNames(wxArrayString&) {}
};
