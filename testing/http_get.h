#ifndef TESTING_HTTP_GET_H_
#define TESTING_HTTP_GET_H_

#include <string>

namespace firebase {
namespace test {

// A GET through the project's transport, as a browser would send it but
// without following redirects: the status, or 0 when nobody answers. The
// body and the Location header go where asked. Starts and ends the
// transport for the call.
int HttpGet(const std::string& url, std::string* body = nullptr,
            std::string* location = nullptr);

}  // namespace test
}  // namespace firebase

#endif  // TESTING_HTTP_GET_H_
