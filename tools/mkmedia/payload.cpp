// The demo's game payload: a folder tree shaped like a real game's, with files whose contents resemble what their
// names promise (maps and textures that compress well, sound and video that do not, scripts and texts), made
// from a fixed seed so every run gives the same bytes.
#include "payload.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "mkmedia.h"

namespace mkmedia {

namespace {

// Makes the demo's files in two steps: DemoPayload lists names, sizes and kinds without producing
// contents, and PayloadContent makes the bytes of one entry when asked. The generators seed their
// random streams and noise from the file's name through Seed, so an entry's bytes do not depend on
// which files were made before it. Each generator writes its header or opening text, fills the
// body and finally brings the result to exactly the requested size. The fixed texts ignore the
// size. PayloadMethod chooses the packing from the name alone, so renaming a file can change both
// its contents and how it is stored.
class Random {
  public:
    // Multiplying spreads neighbouring seeds apart, which matters because Map and Texture use
    // Seed(name), +1 and +2 for separate streams. The added constant gives seed 0 a nonzero state;
    // from a state of zero the shifts below would yield nothing but zeros.
    explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint64_t Next() {
        // A xorshift step: each line works on the result of the one before. Changing a shift or
        // the order changes the bytes of every generated file.
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    // Keeps the top 53 bits, as many as a double holds exactly, so the result is at least 0 and
    // always below 1.
    double Unit() { return double(Next() >> 11) / double(1ull << 53); }

  private:
    uint64_t state_;
};

// The multiplication wraps at 64 bits by design of unsigned arithmetic. The cast to uint8_t gives
// the same hash whether char is signed or not. Callers pass the whole name with its folders, so
// moving a file within the payload changes its contents too.
uint64_t Seed(const std::string& name) {
    uint64_t hash = 1469598103934665603ull;
    for (char c : name) hash = (hash ^ uint8_t(c)) * 1099511628211ull;
    return hash;
}

// Lowest byte first, whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
void Put32(std::string* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out->push_back(char(value >> (8 * i) & 0xFF));
}

// Smooth noise in 0..1 over a grid of random corners.
class ValueNoise {
  public:
    // A row of n cells has n + 1 corners, so 12 cells need 13 x 13 = 169 values.
    ValueNoise(uint64_t seed, int cells) : cells_(cells), corners_(size_t(cells + 1) * size_t(cells + 1)) {
        Random random(seed);
        for (double& corner : corners_) corner = random.Unit();
    }
    double At(double x, double y) const {  // x, y in 0..1
        const double fx = x * cells_, fy = y * cells_;
        // Keeps the far edge inside the grid: with 12 cells, x = 1 gives fx = 12, but ix stays 11
        // and tx becomes 1, so the last corner is used and nothing beyond it is read.
        const int ix = std::min(int(fx), cells_ - 1), iy = std::min(int(fy), cells_ - 1);
        const double tx = Smooth(fx - ix), ty = Smooth(fy - iy);
        auto c = [&](int dx, int dy) { return corners_[size_t(iy + dy) * size_t(cells_ + 1) + size_t(ix + dx)]; };
        // Blends along x on the upper and lower edge of the cell, then along y between the two
        // results. The weights add up to 1, so the value stays within the range of the four
        // corners.
        return (c(0, 0) * (1 - tx) + c(1, 0) * tx) * (1 - ty) + (c(0, 1) * (1 - tx) + c(1, 1) * tx) * ty;
    }

  private:
    // Maps 0 to 0 and 1 to 1 with a slope of zero at both ends, so neighbouring cells meet without
    // a visible crease; 0.25 becomes 0.15625.
    static double Smooth(double t) { return t * t * (3 - 2 * t); }
    int cells_;
    std::vector<double> corners_;
};

// The magic counts towards the size, so the result is exactly that long, and a size shorter than
// the magic cuts it.
std::string RandomBytes(const std::string& name, uint64_t size, const char* magic) {
    std::string out(magic);
    Random random(Seed(name));
    out.reserve(size);
    // Whole 8-byte values go in while they fit, then single bytes. For 30000 bytes after a 4-byte
    // magic, 3749 values reach 29996 and four single bytes finish it.
    while (out.size() + 8 <= size) {
        const uint64_t v = random.Next();
        out.append(reinterpret_cast<const char*>(&v), 8);
    }
    while (out.size() < size) out.push_back(char(random.Next()));
    out.resize(size);
    return out;
}

// 16-bit stereo sound at 22050 Hz: a few tones with a decaying envelope and some noise.
std::string Wave(const std::string& name, uint64_t size) {
    // The header takes 44 bytes and a frame 4 (two channels of 16 bits). A size of 3000 gives 2956
    // / 4 = 739 frames; a size below 44 gives none.
    const uint32_t frames = uint32_t((size > 44 ? size - 44 : 0) / 4);
    std::string out = "RIFF";
    // The RIFF length leaves out its own first 8 bytes: 44 - 8 = 36 plus the sound data, so 2992
    // for a file of 3000.
    Put32(&out, 36 + frames * 4);
    out += "WAVEfmt ";
    Put32(&out, 16);
    // Two 16-bit header fields are written as one 32-bit value; the low half comes first in the
    // file.
    Put32(&out, 1 | 2u << 16);  // PCM, two channels
    Put32(&out, 22050);
    Put32(&out, 22050 * 4);
    Put32(&out, 4 | 16u << 16);  // block align, bits per sample
    out += "data";
    Put32(&out, frames * 4);
    Random random(Seed(name));
    double tones[3];
    // Picks a semitone from 0 to 35 above 110 Hz; 12 gives 220 Hz.
    for (double& tone : tones) tone = 110.0 * std::pow(2.0, double(random.Next() % 36) / 12.0);
    for (uint32_t i = 0; i < frames; ++i) {
        // The envelope starts again every 1.5 seconds, falling from 1 to about 0.01 in between.
        const double t = double(i) / 22050.0, envelope = std::exp(-3.0 * std::fmod(t, 1.5));
        double v = 0;
        for (double tone : tones) v += std::sin(6.2831853 * tone * t) / 3.0;
        // The three tones together stay within 1, so v stays within 0.7 + 0.04 = 0.74. Times 30000
        // that is at most 22200, which fits 16 bits; raising these factors needs the same check.
        v = v * envelope * 0.7 + (random.Unit() - 0.5) * 0.08;
        const int16_t left = int16_t(std::lround(v * 30000)), right = int16_t(std::lround(v * 0.8 * 30000));
        out.push_back(char(left & 0xFF));
        out.push_back(char(left >> 8 & 0xFF));
        out.push_back(char(right & 0xFF));
        out.push_back(char(right >> 8 & 0xFF));
    }
    // Fills up to three bytes left over by the division into frames, and cuts the header when the
    // size is below 44.
    out.resize(size_t(size), '\0');
    return out;
}

// A tile map: water, sand, grass, forest, hills and mountains from smooth noise, with a few objects.
std::string Map(const std::string& name, uint64_t size) {
    // The largest square of 2-byte tiles that fits behind the 16-byte header. A size of 10000
    // gives side 70, which uses 9816 bytes; the rest is filled with zeros at the end.
    const uint32_t side = uint32_t(std::sqrt(double(size > 16 ? size - 16 : 0) / 2.0));
    std::string out = "SLVMAP01";
    Put32(&out, side);
    Put32(&out, side);
    // The coarse noise shapes the land and the finer one roughens it. Their weights 0.8 and 0.2
    // add up to 1, so h stays in the range the tile limits below divide.
    ValueNoise height(Seed(name), 12), detail(Seed(name) + 1, 48);
    Random random(Seed(name) + 2);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const double h = height.At(double(x) / side, double(y) / side) * 0.8 +
                             detail.At(double(x) / side, double(y) / side) * 0.2;
            // The limits are tested in rising order, so each tile number covers the band from the
            // previous limit: 0.38 is 2 and 0.65 is 4.
            uint16_t tile = h < 0.35 ? 1 : h < 0.4 ? 2 : h < 0.6 ? 3 : h < 0.7 ? 4 : h < 0.8 ? 5 : 6;
            // A number is drawn for grass tiles alone, so moving the grass limits also shifts the
            // later objects. Objects are 0x100 to 0x107; their high byte of 1 sets them apart from
            // the ground tiles.
            if (tile == 3 && random.Next() % 97 == 0) tile = uint16_t(0x100 | (random.Next() % 8));  // an object
            out.push_back(char(tile & 0xFF));
            out.push_back(char(tile >> 8));
        }
    out.resize(size_t(size), '\0');
    return out;
}

// An RGBA texture: coloured noise in steps, as painted textures are.
std::string Texture(const std::string& name, uint64_t size) {
    // As in Map, but with 4 bytes per pixel: 4112 bytes give side 32 and 1048592 give side 512,
    // both without a remainder.
    const uint32_t side = uint32_t(std::sqrt(double(size > 16 ? size - 16 : 0) / 4.0));
    std::string out = "SLVTEX01";
    Put32(&out, side);
    Put32(&out, side);
    ValueNoise coarse(Seed(name), 8), fine(Seed(name) + 1, 64);
    Random random(Seed(name) + 2);
    // Braces evaluate from left to right, so the three draws reach the channels in a fixed order.
    const uint8_t base[3] = {uint8_t(random.Next()), uint8_t(random.Next()), uint8_t(random.Next())};
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const double v =
                coarse.At(double(x) / side, double(y) / side) * 0.7 + fine.At(double(x) / side, double(y) / side) * 0.3;
            // Rounding down to twelve levels makes flat patches instead of a smooth ramp: v = 0.5
            // gives 6 * 16 = 96. Long runs of equal pixels are also what makes the file compress
            // well.
            const int step = int(v * 12) * 16;
            for (uint8_t channel : base) out.push_back(char((channel / 2 + step) & 0xFF));
            out.push_back(char(0xFF));
        }
    out.resize(size_t(size), '\0');
    return out;
}

// A model: vertices of a deformed sphere as floats, then triangles as 16-bit indices.
std::string Model(const std::string& name, uint64_t size) {
    std::string out = "SLVMDL01";
    Random random(Seed(name));
    const double bumps = 2 + double(random.Next() % 5);
    // At 20 bytes per vertex, 12 go to its coordinates and about 8 are left for indices. A size of
    // 2000 gives 100 vertices, which end at byte 1212 and leave room for 394 indices.
    const uint32_t vertices = uint32_t(size / 20);
    Put32(&out, vertices);
    // The size test stops early when the file is too small for header and vertices together.
    for (uint32_t i = 0; i < vertices && out.size() + 12 <= size; ++i) {
        // Vertices run in rows of 64 around the sphere, with v moving on one step per row. After
        // 64 rows, 4096 vertices, the positions repeat.
        const double u = double(i % 64) / 64.0 * 6.2831853, v = double(i / 64 % 64) / 64.0 * 3.14159;
        const double r = 1.0 + 0.15 * std::sin(bumps * u) * std::sin(bumps * v);
        const float xyz[3] = {float(r * std::sin(v) * std::cos(u)), float(r * std::sin(v) * std::sin(u)),
                              float(r * std::cos(v))};
        out.append(reinterpret_cast<const char*>(xyz), sizeof xyz);
    }
    for (uint32_t i = 0; out.size() + 2 <= size; ++i) {
        // Steps of 64 go from one row to the next: the first triangle is 0, 64, 128 and the second
        // 1, 65, 129. The remainder keeps each index below the vertex count, and the 1 avoids a
        // division by zero when there are no vertices.
        const uint16_t index = uint16_t((i / 3 + i % 3 * 64) % (vertices ? vertices : 1));
        out.push_back(char(index & 0xFF));
        out.push_back(char(index >> 8));
    }
    out.resize(size_t(size), '\0');
    return out;
}

// Game scripts: quests, dialogue and events written out as a designer would.
std::string Script(const std::string& name, uint64_t size) {
    static const char* const kPlaces[] = {"Ambermoor", "Frostvale",  "Greyhollow", "Ironreach",
                                          "Mistfen",   "Oldharbour", "Sunspire",   "Thornwood"};
    static const char* const kPeople[] = {"Aldric", "Brenna", "Corwin", "Dessa", "Eamon", "Fenna", "Garrick", "Hild"};
    static const char* const kThings[] = {"the silver key", "a sealed letter", "the lost crown", "a dragon scale",
                                          "the old map",    "a bag of grain",  "the bell rope",  "a rune stone"};
    Random random(Seed(name));
    std::string out = "-- " + name + ": generated for the Selvaran demo distribution\n\n";
    // Whole quests are added until the size is reached or passed.
    for (int n = 1; out.size() < size; ++n) {
        const char* place = kPlaces[random.Next() % 8];
        const char* person = kPeople[random.Next() % 8];
        const char* thing = kThings[random.Next() % 8];
        out += "quest(" + std::to_string(n) + ", {\n";
        out += "    title = \"" + std::string(person) + " of " + place + "\",\n";
        out += "    giver = \"" + std::string(person) + "\",\n";
        out += "    place = \"" + std::string(place) + "\",\n";
        out += "    goal = \"Bring " + std::string(thing) + " to " + person + " in " + place + ".\",\n";
        // Gold runs from 10 to 500 in steps of 10, experience from 25 to 1000 in steps of 25.
        out += "    reward = { gold = " + std::to_string(10 * (1 + random.Next() % 50)) +
               ", experience = " + std::to_string(25 * (1 + random.Next() % 40)) + " },\n";
        out += "    on_done = function(player) player:say(\"" + std::string(person) + " thanks you.\") end,\n";
        out += "})\n\n";
    }
    // Cuts the last quest wherever the size falls, so the text can end in the middle of a line.
    out.resize(size_t(size));
    return out;
}

// Names the SAVES folder, which DemoPayload creates through the files it lists there; the two must
// be changed together.
const char kReadme[] =
    "SELVARAN\r\n"
    "========\r\n"
    "\r\n"
    "Thank you for choosing Selvaran, the strategy adventure from Quorvant Interactive.\r\n"
    "\r\n"
    "SYSTEM REQUIREMENTS\r\n"
    "  Windows 98, ME, 2000 or XP\r\n"
    "  Pentium III 600 MHz, 128 MB RAM, 16 MB 3D graphics card\r\n"
    "  DirectX 8.1 compatible sound card\r\n"
    "  Free disk space as shown by the setup\r\n"
    "\r\n"
    "STARTING THE GAME\r\n"
    "  Use the Selvaran shortcut on your desktop or in the Start menu, or choose Play in the setup.\r\n"
    "\r\n"
    "SAVED GAMES\r\n"
    "  Saved games are kept in the folder SAVES of the game folder. Copy this folder to keep them when you\r\n"
    "  reinstall the game: uninstalling removes it.\r\n"
    "\r\n"
    "ONLINE PLAY\r\n"
    "  Games over the internet need the network component, which the setup offers to install.\r\n"
    "\r\n"
    "SUPPORT\r\n"
    "  http://www.quorvant.example/selvaran/support/\r\n"
    "\r\n"
    "(c) Quorvant Interactive. All rights reserved.\r\n";

const char kDefaultCfg[] =
    "; Selvaran - default settings. Your own settings are kept in User.cfg.\r\n"
    "[Video]\r\nWidth=1024\r\nHeight=768\r\nDepth=32\r\nFullscreen=1\r\nGamma=1.0\r\n"
    "[Sound]\r\nMusic=80\r\nEffects=100\r\nSpeech=100\r\n"
    "[Game]\r\nDifficulty=Normal\r\nAutosave=10\r\nLanguage=auto\r\n";

const char kControlsCfg[] =
    "; Selvaran - key bindings\r\n"
    "[Keys]\r\nScrollUp=Up\r\nScrollDown=Down\r\nScrollLeft=Left\r\nScrollRight=Right\r\n"
    "Pause=P\r\nQuickSave=F5\r\nQuickLoad=F9\r\nMap=M\r\nJournal=J\r\nInventory=I\r\n";

// Slot0.sav is listed by DemoPayload under this very name.
const char kSavesReadme[] =
    "Your saved games are kept in this folder.\r\n"
    "Slot0.sav is the autosave; it stays empty until the game saves for the first time.\r\n";

}  // namespace

// An entry's size matters for generated kinds alone; fixed texts are listed with 0 because
// PayloadContent returns them whole.
std::vector<PayloadFile> DemoPayload(bool small) {
    const uint64_t scale = small ? 100 : 1;
    // Integer division, used for the kinds whose contents can be cut at an arbitrary length.
    auto size = [&](uint64_t full) { return full / scale; };
    std::vector<PayloadFile> files;
    auto add = [&](std::string name, uint64_t bytes, PayloadKind kind) {
        files.push_back({std::move(name), bytes, kind});
    };
    add("readme.txt", 0, PayloadKind::Readme);
    add("Data\\Video\\Intro.bik", small ? 100000 : 9000000, PayloadKind::Video);
    add("Data\\Video\\Credits.bik", size(3000000), PayloadKind::Video);
    add("Data\\Music\\Theme.ogg", size(4200000), PayloadKind::Music);
    add("Data\\Music\\Battle.ogg", size(3100000), PayloadKind::Music);
    const char* sounds[] = {"Footstep", "Sword", "Arrow", "Door", "Wind", "River", "Crowd", "Bell"};
    for (int i = 0; i < 8; ++i)
        add(std::string("Data\\Sound\\") + sounds[i] + ".wav", size(300000 + 60000 * uint64_t(i)), PayloadKind::Sound);
    const char* maps[] = {"Ambermoor", "Frostvale",  "Greyhollow", "Ironreach",
                          "Mistfen",   "Oldharbour", "Sunspire",   "Thornwood"};
    for (int i = 0; i < 8; ++i)
        add(std::string("Data\\Maps\\") + maps[i] + ".map", size(1000000 + 70000 * uint64_t(i)), PayloadKind::Map);
    const char* terrain[] = {"Grass", "Rock", "Sand", "Snow", "Mud", "Water"};
    // Textures bypass size(): their sizes are 16 + side * side * 4, so that the pixels fill the
    // file exactly. A hundredth of 1048592 would not be such a size.
    for (const char* texture : terrain)
        add(std::string("Data\\Textures\\Terrain\\") + texture + ".tex", small ? 4112 : 1048592, PayloadKind::Texture);
    const char* units[] = {"Knight", "Archer", "Mage", "Ranger", "Dragon", "Golem"};
    for (const char* texture : units)
        add(std::string("Data\\Textures\\Units\\") + texture + ".tex", small ? 4112 : 262160, PayloadKind::Texture);
    // Uses the unit names a second time, so each unit has a texture and a model; the count 6 must
    // follow the array.
    for (int i = 0; i < 6; ++i)
        add(std::string("Data\\Models\\") + units[i] + ".mdl", size(200000 + 60000 * uint64_t(i)), PayloadKind::Model);
    const char* scripts[] = {"Main", "Quests", "Dialogue", "Ai", "Events"};
    // The 500 is added after scaling, so the small Main.lua still has 200 + 500 = 700 bytes, room
    // for its heading and some quests.
    for (int i = 0; i < 5; ++i)
        add(std::string("Data\\Scripts\\") + scripts[i] + ".lua", size(20000 + 10000 * uint64_t(i)) + 500,
            PayloadKind::Script);
    add("Data\\Logs\\Session.log", 0, PayloadKind::Empty);
    add("CFG\\Default.cfg", 0, PayloadKind::DefaultConfig);
    add("CFG\\Controls.cfg", 0, PayloadKind::ControlsConfig);
    add("SAVES\\ReadMe.txt", 0, PayloadKind::SavesReadme);
    add("SAVES\\Slot0.sav", 0, PayloadKind::Empty);
    return files;
}

// Builds the whole file in memory on each call and keeps nothing. The same entry gives the same
// bytes again, so it can be made anew instead of being stored.
std::string PayloadContent(const PayloadFile& file) {
    switch (file.kind) {
        case PayloadKind::Readme:
            return kReadme;
        case PayloadKind::Video:
            return RandomBytes(file.name, file.size, "BIKi");
        case PayloadKind::Music:
            return RandomBytes(file.name, file.size, "OggS");
        case PayloadKind::Sound:
            return Wave(file.name, file.size);
        case PayloadKind::Map:
            return Map(file.name, file.size);
        case PayloadKind::Texture:
            return Texture(file.name, file.size);
        case PayloadKind::Model:
            return Model(file.name, file.size);
        case PayloadKind::Script:
            return Script(file.name, file.size);
        case PayloadKind::DefaultConfig:
            return kDefaultCfg;
        case PayloadKind::ControlsConfig:
            return kControlsCfg;
        case PayloadKind::SavesReadme:
            return kSavesReadme;
        case PayloadKind::Empty:
            return "";
    }
    return "";
}

bf::PackMethod PayloadMethod(const std::string& name) {
    const size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    // Lower-casing lets the tests below match an extension in either case. The cast matters
    // because tolower is undefined for negative char values.
    for (char& c : extension) c = char(std::tolower(uint8_t(c)));
    // Video and music are compressed already; the credits and scripts are scrambled against casual reading; maps
    // and models compress well; sound and textures are compressed where that makes them smaller.
    if (extension == "ogg" || name.find("Intro.bik") != std::string::npos) return bf::PackMethod::Store;
    // The test for Intro.bik above must come first: it has the same extension as Credits.bik,
    // which is scrambled here.
    if (extension == "bik" || extension == "lua") return bf::PackMethod::Scramble;
    if (extension == "map" || extension == "mdl" || extension == "txt" || extension == "cfg")
        return bf::PackMethod::Lzw;
    return bf::PackMethod::Auto;
}

}  // namespace mkmedia
