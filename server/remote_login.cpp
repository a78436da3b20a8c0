/*
 * Decides whether a client's request may go on. A request with no group, or from this machine,
 * goes straight to the check of its values. Any other must carry a Basic Authorization header,
 * whose user and password are handed to PAM through a conversation callback, and only an accepted
 * login reaches that same check. The credentials live on the stack for one request and are lent to
 * PAM by pointer.
 */
#include "server/remote_login.h"

#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "server/printer_store.h"

namespace ktr::server {

namespace {

struct Credentials {
    std::string user, password;
};

// Answers PAM's questions: the password to the hidden prompt, the name to
// the visible one.
int Converse(int count, const pam_message** messages, pam_response** responses, void* data) {
    if (count <= 0 || count > PAM_MAX_NUM_MSG) return PAM_CONV_ERR;
    const auto* credentials = static_cast<const Credentials*>(data);
    // PAM releases the array and its strings with free(), hence calloc and strdup. Zeroed entries
    // leave a null answer for messages that only inform.
    auto* answers = static_cast<pam_response*>(std::calloc(static_cast<std::size_t>(count), sizeof(pam_response)));
    if (answers == nullptr) return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        switch (messages[i]->msg_style) {
        case PAM_PROMPT_ECHO_OFF: answers[i].resp = strdup(credentials->password.c_str()); break;
        case PAM_PROMPT_ECHO_ON: answers[i].resp = strdup(credentials->user.c_str()); break;
        case PAM_ERROR_MSG:
        case PAM_TEXT_INFO: break;
        default:
            // On an error PAM receives no array, so the answers made so far, which may include the
            // password, are wiped and freed here.
            for (int j = 0; j < i; ++j) {
                if (answers[j].resp != nullptr) {
                    explicit_bzero(answers[j].resp, std::strlen(answers[j].resp));
                    std::free(answers[j].resp);
                }
            }
            std::free(answers);
            return PAM_CONV_ERR;
        }
    }
    *responses = answers;
    return PAM_SUCCESS;
}

bool PamAccepts(const std::string& service, const Credentials& credentials, const char* remoteHost) {
    // PAM's data pointer is not const, but Converse only reads through it.
    pam_conv conversation{Converse, const_cast<Credentials*>(&credentials)};
    pam_handle_t* handle = nullptr;
    int result = pam_start(service.c_str(), credentials.user.c_str(), &conversation, &handle);
    if (result != PAM_SUCCESS) return false;
    if (remoteHost != nullptr) pam_set_item(handle, PAM_RHOST, remoteHost);
    result = pam_authenticate(handle, PAM_SILENT);
    // A right password is not enough: the account itself must also be usable, so an expired one is
    // refused here.
    if (result == PAM_SUCCESS) result = pam_acct_mgmt(handle, PAM_SILENT);
    pam_end(handle, result);
    return result == PAM_SUCCESS;
}

// The user and password of a Basic Authorization header.
bool BasicCredentials(const char* header, Credentials& out) {
    if (header == nullptr || std::strncmp(header, "Basic ", 6) != 0) return false;
    const char* encoded = header + 6;
    while (*encoded == ' ') ++encoded;
    char decoded[512];
    // One byte is kept back for the terminator, so at most 511 are decoded.
    int length = static_cast<int>(sizeof decoded) - 1;
    if (httpDecode64_2(decoded, &length, encoded) == nullptr) return false;
    decoded[length >= 0 && length < static_cast<int>(sizeof decoded) ? length : 0] = '\0';
    const std::string_view text(decoded);
    // The first colon divides the two, so "ann:a:b" gives user "ann" and password "a:b". An empty
    // user is refused; an empty password is left to PAM.
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    out.user = std::string(text.substr(0, colon));
    out.password = std::string(text.substr(colon + 1));
    explicit_bzero(decoded, sizeof decoded);
    return true;
}

} // namespace

http_status_t AuthorizeRemote(pappl_client_t* client, const char* group, gid_t, void* data) {
    // Printing, and one's own jobs, are open to everyone who reaches the
    // server (PAPPL asks with no group for them).
    if (group == nullptr || IsLocalClient(client)) return CheckRequestValues(client);
    http_t* http = papplClientGetHTTP(client);
    Credentials credentials;
    if (!BasicCredentials(http != nullptr ? httpGetField(http, HTTP_FIELD_AUTHORIZATION) : nullptr, credentials))
        return HTTP_STATUS_UNAUTHORIZED;
    const bool accepted =
        PamAccepts(*static_cast<const std::string*>(data), credentials, papplClientGetHostName(client));
    // Wiped before the result is looked at, so that both outcomes are covered.
    explicit_bzero(credentials.password.data(), credentials.password.size());
    if (!accepted) {
        papplLogClient(client, PAPPL_LOGLEVEL_INFO, "The login of \"%s\" was refused.", credentials.user.c_str());
        return HTTP_STATUS_UNAUTHORIZED;
    }
    papplLogClient(client, PAPPL_LOGLEVEL_INFO, "Logged in as \"%s\".", credentials.user.c_str());
    papplClientSetUsername(client, credentials.user.c_str());
    return CheckRequestValues(client);
}

} // namespace ktr::server
