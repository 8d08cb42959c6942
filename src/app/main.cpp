// SQL Tables: the window program.
#include "Forms.h"
#include "MainGetTables.h"

int main(int argc, char* argv[]) {
  vcl::TApplication application(argc, argv);
  vcl::Application->Initialize();
  vcl::Application->CreateForm(Form1);
  return vcl::Application->Run();
}
