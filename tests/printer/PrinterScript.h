// Short-hand for driving a printer the way the class writer does.
#pragma once

#include "printer/BasePrinter.h"
#include "printer/BufferPrinter.h"

#include <wx/string.h>

#include <functional>
#include <memory>

/// Wraps a printer so a test reads like the text it prints.
struct PrinterScript {
    BasePrinter& p;

    PrinterScript& kw(const char* keyword, uint16_t line = 0) {
        p.PrintKeyword(line, wxString::FromUTF8(keyword));
        return *this;
    }
    PrinterScript& t(const char* text, uint16_t line = 0) {
        p.Print(line, wxString::FromUTF8(text));
        return *this;
    }
    PrinterScript& type(const char* text, const char* target, uint16_t line = 0) {
        p.PrintTypeReference(line, wxString::FromUTF8(text), wxString::FromUTF8(target));
        return *this;
    }
    PrinterScript& end() {
        p.EndOfStatement();
        return *this;
    }
    /// A method body written into a buffer and appended, as the method writer does it.
    PrinterScript& body(const std::function<void(PrinterScript&)>& statements) {
        p.StartOfBlock();
        std::unique_ptr<BufferPrinter> buffer(p.CreateBuffer());
        PrinterScript inner{*buffer};
        statements(inner);
        p.AppendBuffer(buffer.get());
        buffer.reset();
        p.EndOfBlock();
        return *this;
    }
};
