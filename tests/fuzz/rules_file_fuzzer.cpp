// Fuzzes the rules-file reader: any bytes load without a crash, and the rules read back from
// what is saved are the loaded rules in their saved form, which saving no longer changes.

#include "core/LineReader.h"
#include "core/RulesFile.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

namespace {

/// The rules of a rules file, read as loadRules reads them (without the file).
RuleList rulesOf(QByteArrayView contents)
{
    return rulesFromLines(readLines(contents));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const RuleList loaded = rulesOf(QByteArrayView(data, qsizetype(size)));
    const QByteArray saved = rulesFileContents(loaded);
    const RuleList reloaded = rulesOf(saved);

    check(reloaded.size() == loaded.size(), "every loaded rule is saved as one line");
    for (qsizetype i = 0; i < loaded.size(); ++i) {
        // Saving gives an empty trigger its default and a folder pattern its wildcard; nothing else changes.
        Rule expected = loaded[i];
        if (expected.trigger.isEmpty()) {
            expected.trigger = QStringLiteral("Created");
        }
        if (expected.filePattern.endsWith(u'/')) {
            expected.filePattern += u'*';
        }
        check(reloaded[i] == expected, "a saved rule reads back as saved");
    }
    check(rulesFileContents(reloaded) == saved, "saving what was read back writes the same file");
    return 0;
}
