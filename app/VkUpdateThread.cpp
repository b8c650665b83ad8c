// The update check: one request to the project web site on a worker thread.
#include "app/VkUpdateThread.h"

#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/time.h>

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#ifndef VORLEK_UPDATE_SITE
#define VORLEK_UPDATE_SITE "https://vorlek.example.org"
#endif

wxDEFINE_EVENT(VK_EVT_UPDATE_CHECKED, wxCommandEvent);

const wxChar* const VkUpdateThread::kVersion = wxT("0.2.6");
const wxChar* const VkUpdateThread::kCoreVersion = wxT("0.4.5");
const wxChar* const VkUpdateThread::kBuiltInSite = wxT(VORLEK_UPDATE_SITE);

namespace {

/// The site used without "Update/Site"; made on first use, so a harness can replace it
/// before any other static object of the program is built. GUI thread only.
wxString& DefaultSite() {
    static wxString site = wxT(VORLEK_UPDATE_SITE);
    return site;
}

const char* const kUpdatePath = "/vorlek/update/";
/// Longest wait of the transfer loop before it looks at the cancel flag again.
const int kPollMilliseconds = 50;

/// What the transfer callbacks learn of the response.
struct Response {
    int status = -1;              ///< Code of the last status line, -1 before one arrived
    bool badStatus = false;       ///< A status line that is not well formed arrived
    bool headersDone = false;     ///< The blank line after the headers arrived
    size_t headerSize = 0;        ///< Bytes of status lines and headers so far
    bool overflow = false;        ///< More body than kMaxBodySize arrived
    wxMemoryBuffer* body;         ///< Receives the body
    std::atomic<bool>* cancelled; ///< Set when the check is to stop
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    Response* response = static_cast<Response*>(user);
    const size_t length = size * count;
    response->headerSize += length;
    if (response->headerSize > VkUpdateThread::kMaxHeaderSize) {
        return 0; // stops the transfer
    }
    if (length >= 5 && memcmp(data, "HTTP/", 5) == 0) {
        // A new response begins (after an interim 1xx one, say).
        response->headersDone = false;
        if (!VkUpdateThread::ParseStatusLine(data, length, &response->status)) {
            response->badStatus = true;
            return 0;
        }
    } else if ((length == 2 && memcmp(data, "\r\n", 2) == 0) || (length == 1 && data[0] == '\n')) {
        response->headersDone = response->status >= 200;
    }
    return length;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    Response* response = static_cast<Response*>(user);
    const size_t length = size * count;
    if (response->body->GetDataLen() + length > VkUpdateThread::kMaxBodySize) {
        response->overflow = true;
        return 0;
    }
    response->body->AppendData(data, length);
    return length;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Response*>(user)->cancelled->load() ? 1 : 0;
}

/// libcurl's global state, set up once before the first transfer (not thread-safe itself).
bool InitCurl() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ready;
}

} // namespace

VkUpdateThread::VkUpdateThread(wxWindow* frame, wxConfigBase* config)
    : wxThread(wxTHREAD_JOINABLE), frame(frame), config(config) {}

VkUpdateThread::~VkUpdateThread() {
    // A joinable thread must be joined before its object goes, even once its answer is in.
    if (started && !joined) {
        Wait();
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

bool VkUpdateThread::ParseSite(const wxString& site, wxString* host, unsigned short* port, bool* secure) {
    const wxString lower = site.Lower();
    const bool https = lower.StartsWith("https://");
    if (!https && !lower.StartsWith("http://")) {
        return false;
    }
    wxString rest = site.Mid(https ? 8 : 7);
    while (rest.EndsWith("/")) {
        rest.RemoveLast();
    }
    wxString name = rest;
    unsigned long number = https ? 443 : 80;
    const int colon = rest.Find(':', true);
    if (colon != wxNOT_FOUND) {
        name = rest.Left(colon);
        const wxString digits = rest.Mid(colon + 1);
        if (digits.empty() || digits.length() > 5 || !digits.IsNumber() || !digits.ToULong(&number) ||
            number == 0 || number > 65535) {
            return false;
        }
    }
    if (name.empty() || name.find_first_of("/?#@ \t[]%\\") != wxString::npos) {
        return false;
    }
    *host = name;
    *port = static_cast<unsigned short>(number);
    if (secure != nullptr) {
        *secure = https;
    }
    return true;
}

void VkUpdateThread::SetDefaultSite(const wxString& site) {
    DefaultSite() = site;
}

namespace {

/// Splits a version into its numbers, leading zeros dropped; false when it is not made of
/// dot-separated decimal numbers.
bool SplitVersion(const wxString& version, wxArrayString* numbers) {
    const wxArrayString parts = wxSplit(version, '.', '\0');
    if (parts.empty()) {
        return false;
    }
    for (const wxString& part : parts) {
        if (part.empty() || part.find_first_not_of("0123456789") != wxString::npos) {
            return false;
        }
        const size_t first = part.find_first_not_of('0');
        numbers->Add(first == wxString::npos ? wxString() : part.Mid(first));
    }
    return true;
}

/// Compares two numbers written without leading zeros, of any length: <0, 0 or >0.
int CompareNumbers(const wxString& a, const wxString& b) {
    if (a.length() != b.length()) {
        return a.length() < b.length() ? -1 : 1;
    }
    return a.compare(b);
}

} // namespace

bool VkUpdateThread::IsNewerVersion(const wxString& version) {
    wxArrayString announced;
    wxArrayString running;
    if (!SplitVersion(version, &announced) || !SplitVersion(kVersion, &running)) {
        return false;
    }
    const size_t count = std::max(announced.size(), running.size());
    for (size_t i = 0; i < count; ++i) {
        const int order = CompareNumbers(i < announced.size() ? announced[i] : wxString(),
                                         i < running.size() ? running[i] : wxString());
        if (order != 0) {
            return order > 0;
        }
    }
    return false;
}

bool VkUpdateThread::ParseStatusLine(const char* line, size_t size, int* status) {
    // "HTTP/1.x DDD[ reason]" or "HTTP/2 DDD[ reason]", ended by CRLF (or a bare LF).
    size_t end = size;
    if (end > 0 && line[end - 1] == '\n') {
        --end;
    }
    if (end > 0 && line[end - 1] == '\r') {
        --end;
    }
    size_t at = 0;
    if (end >= 9 && memcmp(line, "HTTP/1.", 7) == 0 && (line[7] == '0' || line[7] == '1')) {
        at = 8;
    } else if (end >= 7 && memcmp(line, "HTTP/2", 6) == 0) {
        at = 6;
    } else {
        return false;
    }
    if (line[at] != ' ' || end < at + 4) {
        return false;
    }
    int code = 0;
    for (size_t i = at + 1; i < at + 4; ++i) {
        if (line[i] < '0' || line[i] > '9') {
            return false;
        }
        code = code * 10 + (line[i] - '0');
    }
    if (end > at + 4 && line[at + 4] != ' ') {
        return false;
    }
    for (size_t i = at + 4; i < end; ++i) {
        if (static_cast<unsigned char>(line[i]) < 0x20 && line[i] != '\t') {
            return false;
        }
    }
    if (code < 100) {
        return false;
    }
    *status = code;
    return true;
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
    wxString host;
    unsigned short port = 0;
    if (!ParseSite(GetSite(config), &host, &port) || !InitCurl()) {
        return false;
    }
    url = GetPageAddress(config, kUpdatePath);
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
    return hasVersion && IsNewerVersion(version);
}

void VkUpdateThread::Cancel() {
    cancelled = true;
}

void VkUpdateThread::Finish() {
    if (!started || joined) {
        return;
    }
    Cancel();
    Wait();
    joined = true;
    ApplyResult();
}

int VkUpdateThread::HttpGet(const wxString& url, wxMemoryBuffer* body, bool* complete) {
    *complete = false;
    Response response;
    response.body = body;
    response.cancelled = &cancelled;
    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    if (easy == nullptr || multi == nullptr) {
        curl_easy_cleanup(easy);
        curl_multi_cleanup(multi);
        return -1;
    }
    const wxScopedCharBuffer address = url.utf8_str();
    const wxScopedCharBuffer agent = wxString::Format("Vorlek/%s", kVersion).utf8_str();
    curl_easy_setopt(easy, CURLOPT_URL, address.data());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(kTimeout) * 1000);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.data());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &response);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &response);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &response);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_multi_add_handle(multi, easy);

    // The multi interface never blocks for long, so a cancel is seen within one poll.
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    int running = 1;
    while (running > 0 && !cancelled) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            break;
        }
        if (running > 0 && curl_multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr) != CURLM_OK) {
            break;
        }
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
            result = message->data.result;
        }
    }
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);

    if (cancelled || response.badStatus || !response.headersDone || response.status < 0) {
        return -1;
    }
    // A body cut short of its length or longer than the bound is not the whole answer.
    *complete = result == CURLE_OK && !response.overflow;
    if (!*complete) {
        body->SetDataLen(0);
    }
    return response.status;
}

bool VkUpdateThread::SleepUnlessCancelled(long milliseconds) {
    const wxLongLong end = wxGetLocalTimeMillis() + milliseconds;
    while (!cancelled && wxGetLocalTimeMillis() < end) {
        Sleep(20);
    }
    return !cancelled;
}

wxThread::ExitCode VkUpdateThread::Entry() {
    // Whatever the web site sends, nothing of it reaches the user as a message.
    wxLogNull quiet;
    if (!SleepUnlessCancelled(1000)) {
        return 0;
    }

    wxMemoryBuffer body;
    bool complete = false;
    if (HttpGet(url, &body, &complete) == 200 && !cancelled) {
        answerTime = wxGetLocalTime();
        if (complete) {
            wxMemoryInputStream text(body.GetData(), body.GetDataLen());
            wxFileConfig answer(text, wxConvAuto());
            wxString announced;
            if (answer.Read("Update/CurrentVersion", &announced)) {
                hasVersion = true;
                version = wxString(announced.wc_str());
            }
        }
        answered = true;
        wxQueueEvent(frame, new wxCommandEvent(VK_EVT_UPDATE_CHECKED, frame->GetId()));
    }
    return 0;
}
