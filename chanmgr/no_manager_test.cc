// Without a running chanmgrd every call gives its failure value and nothing crashes.
#include <gtest/gtest.h>

#include "chanmgr/chanmgr.h"
#include "chanmgr/testing/private_instance.h"

namespace {

TEST(NoManager, EveryCallFailsCleanly) {
  // This process's private instance, with no chanmgrd started for it.
  chanmgr_testing::PrivateInstance::InstanceName();
  float f = 1.5f;
  char buf[40] = "x";
  uint32_t tid = 1, t1 = 0, t2 = 0;
  EXPECT_EQ(GetMAXVAR(), 0);
  EXPECT_LT(OpenV("Temper_V"), 0);
  EXPECT_LT(SearchV("Temper_V"), 0);
  EXPECT_LT(OpenVn(0), 0);
  EXPECT_LT(CreateV("Temper_V", 2, false), 0);
  EXPECT_LT(CreateManagedV("Temper_V", 2), 0);
  EXPECT_FALSE(CloseV(0, true));
  EXPECT_LT(GetTypeV(0), 0);
  EXPECT_STREQ(GetNameV(0), "");
  EXPECT_EQ(GetV(0, &f, 0), 0);
  EXPECT_FALSE(SetV(0, &f, true, 0, 0));
  EXPECT_FALSE(DirectSetV(0, &f, true));
  EXPECT_FALSE(DSetVF(0, 1));
  EXPECT_EQ(GetVCS(0, &f, &f, &t1, &t2), 0);
  EXPECT_EQ(GetPenteV(0), 0);
  EXPECT_EQ(GetRemainTimeV(0), 0);
  EXPECT_LT(GetStateV(0), 0);
  EXPECT_FALSE(SetVNotify(0, true, &tid));
  EXPECT_FALSE(DisableAutoNotify(0, nullptr));
  EXPECT_FALSE(LockV(0, false));
  EXPECT_FALSE(IsModuleCreateVar(0));
  EXPECT_FALSE(SetErrorV(0, 2));
  EXPECT_FALSE(SetFlagsVoie(0, 1));
  EXPECT_FALSE(SetFlags(2));
  EXPECT_FALSE(NewParamsV(0));
  EXPECT_STREQ(GetNewParamsV(0), "");
  EXPECT_FALSE(AcquitParamsV(0));
  EXPECT_EQ(GetIdModule(), -1);
  EXPECT_STREQ(GetModuleName(0), "");
  EXPECT_FALSE(SetIdThreadMsg(tid));
  EXPECT_FALSE(SetNumSession(1));
  EXPECT_FALSE(SetEtatLoad(true));
  EXPECT_FALSE(TestForFreeMyself());
  EXPECT_LT(FreeVar(), 0);
  EXPECT_STREQ(GetEventString(77, buf), "");
  EXPECT_FALSE(Access());
  EXPECT_EQ(GetPtrVar(), nullptr);
  EXPECT_FALSE(RemoveV(0));
  EXPECT_FALSE(RenameV(0, "X"));
  EXPECT_FALSE(PostParamsV(0, "p"));
  EXPECT_FALSE(ReleaseModule(0));
  EXPECT_FALSE(PostModuleMessage(0, kMsgQuit));
  ModuleInfo mi;
  EXPECT_FALSE(GetModuleInfo(0, &mi));
  VarInfo vi;
  EXPECT_FALSE(GetVarInfo(0, &vi));
  EXPECT_STREQ(GetJournalPath(), "");
  ExceptionRecord rec{11, 0, nullptr};
  SetErrMess("no manager");
  SetError("no manager", false);
  SetExceptionError(&rec);
  AddJournal(2, "no manager", false);
  Release();
  EXPECT_STRNE(GetLang(), "");
  EXPECT_GT(GetLangLCID(), 0);
  EXPECT_STRNE(GetAppName(), "");
  EXPECT_GE(GetSession(), 0);
  EXPECT_STREQ(GetPath(5), "");
}

}  // namespace
