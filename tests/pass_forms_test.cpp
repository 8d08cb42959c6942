// Choosing the form of the passes.
#include "blocks/pass_forms.h"

#include <gtest/gtest.h>

#include <string>

namespace sqltables {
namespace {

TEST(PassForms, NamesRoundTrip) {
  for (PassForm form : kPassForms) {
    PassForm named;
    ASSERT_TRUE(PassFormNamed(PassFormName(form), named));
    EXPECT_EQ(named, form);
  }
  PassForm unchanged = PassForm::kAvx2;
  EXPECT_FALSE(PassFormNamed("sse2", unchanged));
  EXPECT_EQ(unchanged, PassForm::kAvx2);
}

// A processor that runs a form runs every form before it, the portable one
// always; the fastest it runs is what a process starts with.
TEST(PassForms, TheFastestRunnableFormIsActive) {
  EXPECT_TRUE(CanRun(PassForm::kPortable));
  bool runs_all_so_far = true;
  for (PassForm form : kPassForms) {
    if (!runs_all_so_far) {
      EXPECT_FALSE(CanRun(form)) << PassFormName(form);
    }
    runs_all_so_far = runs_all_so_far && CanRun(form);
    EXPECT_EQ(MissingInstructions(form).empty(), CanRun(form));
  }
  EXPECT_TRUE(CanRun(BestPassForm()));
  EXPECT_EQ(ActivePassForm(), BestPassForm());
}

// A form the processor lacks is refused and leaves the active one in place:
// running it would stop the process on an unknown instruction.
TEST(PassForms, OnlyRunnableFormsAreTaken) {
  for (PassForm form : kPassForms) {
    const PassForm before = ActivePassForm();
    EXPECT_EQ(UsePassForm(form), CanRun(form)) << PassFormName(form);
    EXPECT_EQ(ActivePassForm(), CanRun(form) ? form : before);
  }
  UsePassForm(BestPassForm());
}

}  // namespace
}  // namespace sqltables
