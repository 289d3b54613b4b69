// The floor of a CGI page: the smallest static C program the web server can run for a request
// (C only, built by the C++ compiler with the project's flags; linked statically).
#include <stdio.h>

int main() {
  fputs("Content-Type: text/html\n\nhello\n", stdout);
  return 0;
}
