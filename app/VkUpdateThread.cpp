// The update check: one request to the project web site on a worker thread.
#include "app/VkUpdateThread.h"

#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/protocol/http.h>
#include <wx/socket.h>
#include <wx/time.h>

#include <memory>

#ifndef VORLEK_UPDATE_SITE
#define VORLEK_UPDATE_SITE "http://vorlek.example.org"
#endif

wxDEFINE_EVENT(VK_EVT_UPDATE_CHECKED, wxCommandEvent);

const wxChar* const VkUpdateThread::kVersion = wxT("0.2.6");
const wxChar* const VkUpdateThread::kCoreVersion = wxT("0.4.5");

namespace {

/// The site used without "Update/Site"; made on first use, so a harness can replace it
/// before any other static object of the program is built. GUI thread only.
wxString& DefaultSite() {
    static wxString site = wxT(VORLEK_UPDATE_SITE);
    return site;
}

const wxChar* const kUpdatePath = wxT("/vorlek/update/");

} // namespace

VkUpdateThread::VkUpdateThread(wxWindow* frame, wxConfigBase* config)
    : wxThread(wxTHREAD_JOINABLE), frame(frame), config(config), port(80) {}

VkUpdateThread::~VkUpdateThread() {
    // A joinable thread must be joined before its object goes.
    if (started && !applied) {
        Wait();
        applied = true;
    }
}

wxString VkUpdateThread::GetSite(wxConfigBase* config) {
    wxString site;
    if (config != nullptr && config->Read("Update/Site", &site) && !site.empty()) {
        return site;
    }
    return DefaultSite();
}

wxString VkUpdateThread::GetPageAddress(wxConfigBase* config, const wxString& path) {
    wxString site = GetSite(config);
    while (site.EndsWith("/")) {
        site.RemoveLast();
    }
    return site + path;
}

bool VkUpdateThread::ParseSite(const wxString& site, wxString* host, unsigned short* port) {
    wxString rest;
    if (!site.Lower().StartsWith("http://", &rest)) {
        return false;
    }
    rest = site.Mid(7);
    while (rest.EndsWith("/")) {
        rest.RemoveLast();
    }
    wxString name = rest;
    unsigned long number = 80;
    const int colon = rest.Find(':', true);
    if (colon != wxNOT_FOUND) {
        name = rest.Left(colon);
        const wxString digits = rest.Mid(colon + 1);
        if (digits.empty() || digits.length() > 5 || !digits.IsNumber() || !digits.ToULong(&number) ||
            number == 0 || number > 65535) {
            return false;
        }
    }
    if (name.empty() || name.find_first_of("/?#@ \t[]") != wxString::npos) {
        return false;
    }
    *host = name;
    *port = static_cast<unsigned short>(number);
    return true;
}

void VkUpdateThread::SetDefaultSite(const wxString& site) {
    DefaultSite() = site;
}

bool VkUpdateThread::IsNewerVersion(const wxString& version) {
    return !version.empty() && version != kVersion;
}

bool VkUpdateThread::KnowsNewerVersion() const {
    wxString current;
    return config != nullptr && config->Read("Update/CurrentVersion", &current) && IsNewerVersion(current);
}

bool VkUpdateThread::StartIfDue() {
    if (started || config == nullptr) {
        return false;
    }
    const long lastCheck = config->ReadLong("Update/LastCheck", 0);
    if (wxGetLocalTime() - lastCheck <= kCheckInterval) {
        return false;
    }
    if (!ParseSite(GetSite(config), &host, &port)) {
        return false;
    }
    wxSocketBase::Initialize();
    if (Create() != wxTHREAD_NO_ERROR || Run() != wxTHREAD_NO_ERROR) {
        wxLogDebug("VkUpdateThread::StartIfDue: Cannot start the update thread.");
        return false;
    }
    started = true;
    return true;
}

bool VkUpdateThread::ApplyResult() {
    if (!started || applied || !answered) {
        return false;
    }
    applied = true;
    config->Write("Update/LastCheck", answerTime);
    if (hasVersion) {
        config->Write("Update/CurrentVersion", version);
    }
    config->Flush();
    return hasVersion && IsNewerVersion(version);
}

void VkUpdateThread::Finish() {
    if (!started || applied) {
        return;
    }
    Wait();
    ApplyResult();
    applied = true;
}

bool VkUpdateThread::ReadBody(wxInputStream* in, wxMemoryBuffer* body) {
    // The client's timeout bounds each read; this bounds the whole body, so a server that
    // trickles bytes cannot keep the frame's close waiting.
    const wxLongLong deadline = wxGetLocalTimeMillis() + kTimeout * 1000;
    char chunk[4096];
    while (!in->Eof()) {
        in->Read(chunk, sizeof(chunk));
        const size_t got = in->LastRead();
        if (got == 0) {
            break;
        }
        if (body->GetDataLen() + got > kMaxBodySize || wxGetLocalTimeMillis() > deadline) {
            return false;
        }
        body->AppendData(chunk, got);
    }
    return true;
}

wxThread::ExitCode VkUpdateThread::Entry() {
    // Whatever the web site sends, nothing of it reaches the user as a message.
    wxLogNull quiet;
    Sleep(1000);

    wxHTTP http;
    http.SetTimeout(kTimeout);
    http.SetFlags(wxSOCKET_BLOCK | wxSOCKET_WAITALL_READ);
    if (!http.Connect(host, port)) {
        return 0;
    }
    std::unique_ptr<wxInputStream> in(http.GetInputStream(kUpdatePath));
    if (in && http.GetResponse() == 200) {
        answerTime = wxGetLocalTime();
        wxMemoryBuffer body;
        if (ReadBody(in.get(), &body)) {
            wxMemoryInputStream text(body.GetData(), body.GetDataLen());
            wxFileConfig answer(text, wxConvAuto());
            wxString announced;
            if (answer.Read("Update/CurrentVersion", &announced)) {
                hasVersion = true;
                version = wxString(announced.wc_str());
            }
        }
        answered = true;
    }
    in.reset();
    http.Close();
    if (answered) {
        wxQueueEvent(frame, new wxCommandEvent(VK_EVT_UPDATE_CHECKED, frame->GetId()));
    }
    return 0;
}
