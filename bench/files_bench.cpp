// How long the main thread is held by loading a rules file far larger than the program writes:
// 100,000 rule lines, and one line of 10 MB. `build/bench/files_bench`.
#include "core/RulesFile.h"
#include "core/WatchPaths.h"
#include "tests/robustness/LargeRulesFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

/// Writes `contents` to a file in `folder` and returns its path.
QString writtenFile(const QTemporaryDir& folder, const char* name, const QByteArray& contents)
{
    // The file lives inside the temporary folder, so it is removed with the folder when the
    // QTemporaryDir is destroyed.
    const QString path = folder.filePath(QString::fromLatin1(name));
    QFile file(path);
    // A short write fails like a failed open, so a benchmark never times a truncated file; qFatal
    // ends the whole run.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

void loadRulesFile(benchmark::State& state, const QByteArray& contents)
{
    // The folder and file are made once, outside the timed loop, so each iteration measures only
    // the load.
    const QTemporaryDir folder;
    const QString path = writtenFile(folder, "rules.dat", contents);
    for (auto _ : state) {
        // A new list each iteration, so every load starts from an empty list.
        RuleList rules;
        // DoNotOptimize on the result and the size keeps the compiler from dropping the load as
        // unused.
        benchmark::DoNotOptimize(loadRules(rules, path));
        benchmark::DoNotOptimize(rules.size());
    }
    // Gives the report a throughput: for example, 20 iterations of the 10 MB file count 20 ×
    // 10,485,760 = 209,715,200 bytes.
    state.SetBytesProcessed(state.iterations() * contents.size());
}

void BM_LoadHundredThousandRuleLines(benchmark::State& state)
{
    loadRulesFile(state, manyRulesFile(100'000));
}
BENCHMARK(BM_LoadHundredThousandRuleLines)->Unit(benchmark::kMillisecond);

void BM_LoadOneTenMegabyteRuleLine(benchmark::State& state)
{
    loadRulesFile(state, oneLongLineFile(10 * 1024 * 1024));
}
BENCHMARK(BM_LoadOneTenMegabyteRuleLine)->Unit(benchmark::kMillisecond);

void BM_ReadHundredThousandWatchPaths(benchmark::State& state)
{
    QByteArray contents;
    // Each of the 100,000 lines names a different folder ending in "/"; for i = 42 the line ends
    // "folder42/".
    for (int i = 0; i < 100'000; ++i) {
        contents += "/home/ann/folder" + QByteArray::number(i) + "/\n";
    }
    const QTemporaryDir folder;
    const QString path = writtenFile(folder, "paths.txt", contents);
    for (auto _ : state) {
        WatchPathList paths;
        benchmark::DoNotOptimize(readWatchPaths(paths, path));
    }
    state.SetBytesProcessed(state.iterations() * contents.size());
}
BENCHMARK(BM_ReadHundredThousandWatchPaths)->Unit(benchmark::kMillisecond);

} // namespace

// Defines main, which runs every benchmark registered above.
BENCHMARK_MAIN();
