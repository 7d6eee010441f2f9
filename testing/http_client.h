#ifndef TESTING_HTTP_CLIENT_H_
#define TESTING_HTTP_CLIENT_H_

#include <map>
#include <string>

namespace firebase {
namespace test {

// The response headers, by name as the server wrote it.
using HttpHeaders = std::map<std::string, std::string>;

// A GET through the project's transport, as a browser would send it but
// without following redirects: the status, or 0 when nobody answers. The
// body, the Location header and all headers go where asked. Starts and
// ends the transport for the call.
int HttpGet(const std::string& url, std::string* body = nullptr,
            std::string* location = nullptr, HttpHeaders* headers = nullptr);

// A POST of `form` (application/x-www-form-urlencoded) the same way, as a
// page's form would send it.
int HttpPostForm(const std::string& url, const std::string& form,
                 std::string* body = nullptr, std::string* location = nullptr);

}  // namespace test
}  // namespace firebase

#endif  // TESTING_HTTP_CLIENT_H_
