#include "webgate/testing/cgi_run.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/testing/child_process.h"

namespace webgate_testing {
namespace {

std::string Take(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  return bytes;
}

}  // namespace

CgiRun RunWebgateCgi(const std::string& folder, const std::vector<std::string>& args,
                     const std::string& requestUri, std::vector<std::string> env) {
  std::string out = folder + "/cgi_out.txt", err = folder + "/cgi_err.txt";
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  std::vector<std::string> argv = {std::string(QR_BIN_DIR) + "/Webgate"};
  argv.insert(argv.end(), args.begin(), args.end());
  env.push_back("REQUEST_URI=" + requestUri);
  plat::testing::ChildProcess p(argv,
                                {.outputFile = out, .errorFile = err, .extraEnv = env, .workingDir = folder});
  int code = p.Wait(10000);
  return {code, Take(out), Take(err)};
}

}  // namespace webgate_testing
