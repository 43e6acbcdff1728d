// Writes the default rule's alert sound: a short two-tone chime, 16-bit mono AIFF.
// Usage: make_alert_sound <output.aiff>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <sndfile.h>
#include <vector>

namespace {

constexpr int SampleRate = 44100;
constexpr double NoteSeconds = 0.18;
constexpr double Tones[] = {880.0, 1318.5}; // A5 then E6

/// One note with a quick attack and an exponential decay, so it neither clicks nor drones.
void appendNote(std::vector<short>& samples, double frequency)
{
    const int frames = int(NoteSeconds * SampleRate);
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / SampleRate;
        const double attack = std::fmin(1.0, t / 0.005);
        const double envelope = attack * std::exp(-t * 14.0);
        const double wave =
            std::sin(2.0 * std::numbers::pi * frequency * t) + 0.25 * std::sin(4.0 * std::numbers::pi * frequency * t);
        samples.push_back(short(std::lround(envelope * wave * 0.6 / 1.25 * 32767.0)));
    }
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.aiff>\n", argv[0]);
        return 2;
    }
    std::vector<short> samples;
    for (const double tone : Tones) {
        appendNote(samples, tone);
    }
    SF_INFO info{};
    info.samplerate = SampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(argv[1], SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "cannot write %s: %s\n", argv[1], sf_strerror(nullptr));
        return 1;
    }
    const sf_count_t written = sf_writef_short(file, samples.data(), sf_count_t(samples.size()));
    sf_close(file);
    return written == sf_count_t(samples.size()) ? 0 : 1;
}
