// Search codes and amounts in words over lists of the size an import or a
// settlement print goes through.
#include "app/Capitals.h"
#include "app/Pinyin.h"

#include <QStringList>

#include <benchmark/benchmark.h>

namespace {
// Each benchmark iteration converts all 10,000 strings, and the reported item rate counts strings.
constexpr int kCount = 10000;

// Deterministic names. The surname cycles with i, and the first given character changes every 7
// indices. Two thirds of the names (i % 3 != 0) get a second given character, and every tenth gets
// a parenthesized suffix, so non-Han characters appear too.
QStringList chineseNames()
{
    const QString surnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾萧田董袁潘");
    const QString given = QStringLiteral("伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超秀兰霞平刚桂英华鑫淼犇");
    QStringList names;
    names.reserve(kCount);
    for (int i = 0; i < kCount; ++i) {
        QString name(surnames.at(i % surnames.size()));
        name += given.at((i / 7) % given.size());
        if (i % 3)
            name += given.at((i * 13) % given.size());
        if (i % 10 == 0)
            name += QStringLiteral("(有限公司)");
        names << name;
    }
    return names;
}

QStringList amounts()
{
    QStringList list;
    list.reserve(kCount);
    for (int i = 0; i < kCount; ++i)
        list << QString::number((i * 7919.37) + (i % 100) / 100.0, 'f', 2);
    return list;
}

void BM_PinyinInitials(benchmark::State &state)
{
    const QStringList names = chineseNames();
    for (auto _ : state) {
        for (const QString &n : names)
            benchmark::DoNotOptimize(PinyinInitials(n));
    }
    // Reports the rate per string, not per pass over the list.
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_PinyinInitials)->Unit(benchmark::kMillisecond);

void BM_PinyinInitialsUpper(benchmark::State &state)
{
    const QStringList names = chineseNames();
    for (auto _ : state) {
        for (const QString &n : names)
            benchmark::DoNotOptimize(PinyinInitialsUpper(n));
    }
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_PinyinInitialsUpper)->Unit(benchmark::kMillisecond);

void BM_AmountToCapitals(benchmark::State &state)
{
    const QStringList list = amounts();
    for (auto _ : state) {
        for (const QString &a : list)
            benchmark::DoNotOptimize(AmountToCapitals(a));
    }
    state.SetItemsProcessed(state.iterations() * list.size());
}
BENCHMARK(BM_AmountToCapitals)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
