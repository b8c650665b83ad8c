// A render target that keeps everything a rendering produces, for the printer tests.
#pragma once

#include "printer/RenderTarget.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class RecordingTarget : public RenderTarget {
public:
    uint32_t GetLength() override { return uint32_t(text.size()); }
    void AppendText(const char* utf8, uint32_t length) override {
        if (readOnly)
            errors.push_back("text appended after Finish");
        for (uint32_t i = 0; i < length; ++i)
            if (utf8[i] == '\n')
                lineStarts.push_back(text.size() + i + 1);
        text.append(utf8, length);
        styles.resize(text.size(), 0);
    }
    void SetStyle(uint32_t start, uint32_t length, int style) override {
        if (uint64_t(start) + length > text.size()) {
            errors.push_back("style run beyond the text");
            return;
        }
        for (uint32_t i = 0; i < length; ++i)
            styles[start + i] = style;
    }
    void LabelLine(uint16_t sourceLine, uint32_t position) override {
        if (position > text.size()) {
            errors.push_back("label beyond the text");
            return;
        }
        // The line whose start is the last one at or before position.
        int line = int(std::upper_bound(lineStarts.begin(), lineStarts.end(), size_t(position)) -
                       lineStarts.begin());
        labels[line] = sourceLine;
    }
    void SetLineNumberMargin(const wxString& widestLabel) override {
        ++marginCalls;
        margin = std::string(widestLabel.utf8_str());
    }
    void Finish() override {
        readOnly = true;
        ++finishCalls;
    }

    /// The text with a "[n]" marker wherever the style changes to n, e.g. "[1]int[0] x".
    std::string Marked() const {
        std::string result;
        int current = -1;
        for (size_t i = 0; i < text.size(); ++i) {
            if (styles[i] != current) {
                current = styles[i];
                result += "[" + std::to_string(current) + "]";
            }
            result += text[i];
        }
        return result;
    }

    /// Editor line n with a "[n]" marker at its start and wherever the style changes.
    std::string MarkedLine(int n) const {
        size_t start = 0;
        for (int i = 0; i < n && start != std::string::npos; ++i) {
            start = text.find('\n', start);
            if (start != std::string::npos)
                ++start;
        }
        if (start == std::string::npos)
            return "<no line>";
        std::string result;
        int current = -1;
        for (size_t i = start; i < text.size() && text[i] != '\n'; ++i) {
            if (styles[i] != current) {
                current = styles[i];
                result += "[" + std::to_string(current) + "]";
            }
            result += text[i];
        }
        return result;
    }

    /// Source line label of every labelled editor line, as "editorLine:sourceLine" pairs.
    std::string Labels() const {
        std::string result;
        for (const auto& entry : labels) {
            if (entry.second == 0)
                continue;
            if (!result.empty())
                result += " ";
            result += std::to_string(entry.first) + ":" + std::to_string(entry.second);
        }
        return result;
    }

    /// Text of editor line n.
    std::string Line(int n) const {
        size_t start = 0;
        for (int i = 0; i < n; ++i) {
            start = text.find('\n', start);
            if (start == std::string::npos)
                return "<no line>";
            ++start;
        }
        size_t end = text.find('\n', start);
        return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }

    std::string text;
    std::vector<size_t> lineStarts; ///< Start of every line but the first
    std::vector<int> styles;
    std::map<int, int> labels;
    std::vector<std::string> errors;
    std::string margin = "<unset>";
    int marginCalls = 0;
    int finishCalls = 0;
    bool readOnly = false;
};
