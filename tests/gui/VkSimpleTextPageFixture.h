// A frame with one resource page in its notebook, and the page's styles as a digit string.
#pragma once

#include "app/VkFrame.h"
#include "gui/GuiTestSupport.h"
#include "gui/VkRootNotebook.h"

#include <gtest/gtest.h>

#include <string>

namespace resource_testing {

class ResourcePageTest : public testing::Test {
protected:
    void SetUp() override {
        frame = new VkFrame(nullptr);
        frame->Show();
        root = frame->GetRootNotebook();
        gui_testing::Pump();
    }
    void TearDown() override {
        frame->Destroy();
        gui_testing::Pump();
    }

    /// Adds page to the root notebook so that it is shown like any page.
    template <typename Page> Page* Add(Page* page) {
        root->AddPage(page, "page", true);
        return page;
    }

    /// One character per byte of the page's text: the style digit ('a' and on above 9).
    static std::string Styles(wxStyledTextCtrl* page) {
        std::string result;
        for (int i = 0; i < page->GetLength(); ++i) {
            int style = page->GetStyleAt(i);
            result.push_back(static_cast<char>(style < 10 ? '0' + style : 'a' + style - 10));
        }
        return result;
    }

    VkFrame* frame = nullptr;
    VkRootNotebook* root = nullptr;
};

} // namespace resource_testing
