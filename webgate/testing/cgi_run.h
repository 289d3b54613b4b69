// Webgate run once as a CGI, as a web server would run it, without one.
#pragma once
#include <string>
#include <vector>

namespace webgate_testing {

struct CgiRun {
  int exitCode;        // as a shell gives it; -1 when it did not end within 10 s
  std::string output;  // standard output: the answer
  std::string errors;  // standard error: what goes to the web server's log
};

// Runs Webgate of the build in folder with args, REQUEST_URI set to requestUri and the "NAME=value"
// entries of env added to the test's environment.
CgiRun RunWebgateCgi(const std::string& folder, const std::vector<std::string>& args,
                     const std::string& requestUri = {}, std::vector<std::string> env = {});

}  // namespace webgate_testing
