/*
 * Kills a separate writer process with SIGKILL while it stores its third batch, then opens the
 * same folder and checks what survived. Parent and child share the temporary folder and a pipe,
 * whose lines time the kill. The recovered catalogue must pass its checks and hold whole batches.
 */
#include "DbTestSupport.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace Kernova::Test {
namespace {

TEST(CrashSafety, KillDuringBatchLeavesAConsistentCatalogue)
{
    constexpr int kPerBatch = 4000;
    const auto dir = makeTempDir("crash");
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        const std::string count = std::to_string(kPerBatch);
        ::execl(KERNOVA_DB_BATCH_WRITER, KERNOVA_DB_BATCH_WRITER, dir.c_str(), count.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(out[1]);
    // Wait (bounded by the pipe: the child writes or dies) for two committed
    // batches and the start of the third, which is being written when the
    // child is killed.
    FILE* lines = ::fdopen(out[0], "r");
    ASSERT_NE(lines, nullptr);
    char line[64];
    int committed = 0;
    bool thirdStarted = false;
    // fgets ends the loop at end of file, so a child that dies early fails the checks below
    // instead of hanging the test.
    while (!thirdStarted && std::fgets(line, sizeof line, lines)) {
        if (std::strncmp(line, "committed", 9) == 0)
            ++committed;
        else if (std::strcmp(line, "writing 2\n") == 0)
            thirdStarted = true;
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::fclose(lines);
    ASSERT_EQ(committed, 2);
    ASSERT_TRUE(WIFSIGNALED(status));

    FontDatabase db(dir);
    ASSERT_TRUE(db.initialize());
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.catalogueHandle(), "PRAGMA integrity_check;", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
    const int64_t rows = db.getCatalogFontCount();
    // Two batches make 8000 rows. 12000 is also accepted, since the third may commit before the
    // signal arrives; 9500 would fail the remainder check.
    EXPECT_GE(rows, 2 * kPerBatch);
    EXPECT_EQ(rows % kPerBatch, 0) << "a batch was stored in part";
    EXPECT_TRUE(db.getStorageStats(true).healthy);
}

}  // namespace
}  // namespace Kernova::Test
