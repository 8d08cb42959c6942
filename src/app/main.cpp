// SQL Tables: the window program.
#include <cstdio>
#include <string>

#include "Display.h"
#include "Forms.h"
#include "MainGetTables.h"

int main(int argc, char* argv[]) {
  // Without a display the window cannot open: say so in one line and name
  // the command-line tool, which needs none.
  if (const std::string problem = vcl::DisplayProblem(argc, argv); !problem.empty()) {
    std::fprintf(stderr, "sqltables: %s; for the command-line tool run: gettables FILE\n",
                 problem.c_str());
    return 1;
  }
  vcl::TApplication application(argc, argv);
  vcl::Application->Initialize();
  vcl::Application->CreateForm(Form1);
  return vcl::Application->Run();
}
