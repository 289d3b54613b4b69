// Written apart from the purge's own layout code on purpose (offsets spelled out here), so that a
// wrong offset or rule in one of the two shows up as a byte difference.
#include "purge/testing/cycle_generator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace purge::testing {
namespace {

constexpr uint32_t kOldPalette[64] = {
    0xFF0000, 0x008000, 0x800080, 0x800000, 0xFF6600, 0x808000, 0x9966FF, 0xFF0099, 0x9900FF, 0xFF5050,
    0xCC00FF, 0x333399, 0xCC0033, 0xCC6600, 0x9900FF, 0x666633, 0xA50021, 0xFF3333, 0x669933, 0x9933FF,
    0xCC0066, 0xFF0040, 0x009966, 0x009933, 0xCC33CC, 0x993333, 0x660066, 0xFF6666, 0x0000CC, 0x996600,
    0xFF00FF, 0x0066FF, 0x00CC99, 0xCC3333, 0x0066CC, 0xFF6699, 0x006666, 0xFF3399, 0x669999, 0x9966CC,
    0x003366, 0x993399, 0x990000, 0xFF7C80, 0x000080, 0xFF3366, 0x990099, 0x6666CC, 0x3333CC, 0xFF66CC,
    0x5F5F5F, 0xD60093, 0x006600, 0x003300, 0xCC0000, 0x006633, 0x996633, 0xCC6633, 0xFF6633, 0xFF0066,
    0x990066, 0x993366, 0x000099, 0xFF00CC,
};

using Bytes = std::vector<uint8_t>;

struct Rng {
  uint64_t s;
  uint8_t Next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<uint8_t>(s >> 24);
  }
  Bytes Fill(size_t n) {
    Bytes b(n);
    for (auto& x : b) x = Next();
    return b;
  }
};

void Set32(Bytes& b, size_t off, int32_t v) {
  for (int i = 0; i < 4; ++i) b[off + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}
int32_t Get32(const Bytes& b, size_t off) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t{b[off + i]} << (8 * i);
  return static_cast<int32_t>(v);
}
void SetName(Bytes& b, size_t off, const std::string& name) {
  if (name.empty())
    b[off] = 0;
  else
    std::memcpy(&b[off], name.c_str(), name.size() + 1);
}

struct Channel {
  Bytes entry;                  // 55
  Bytes items;                  // count * 17
  std::vector<Bytes> settings;  // one 15-byte setting per view 1..V-1
  bool sampled;
};
struct Logic {
  Bytes entry;  // 17
  Bytes items;
  bool sampled;
};
struct View {
  Bytes axes;    // 12
  Bytes record;  // 203
};

// The recording held as the bytes of its parts, in the 1.2 sizes.
struct Model {
  int versionCode;
  Bytes header;  // 1458
  Bytes records141;
  std::vector<Channel> channels;
  std::vector<Logic> logic;
  Bytes logicOrder, logicState;
  Bytes axes0;
  std::vector<View> views;
  Bytes records260;
  int32_t width;            // R
  int keepFirst, keepLast;  // columns kept by the purge (expected file)
};

int LeadingSampled(const GenSpec& spec) {
  int s = 0;
  while (s < static_cast<int>(spec.channels.size()) && spec.channels[s].sampled) ++s;
  return s;
}
int LogicSampled(const GenSpec& spec) {
  return static_cast<int>(
      std::count_if(spec.logic.begin(), spec.logic.end(), [](const GenLogic& l) { return l.sampled; }));
}
int LogicWords(int sampled) { return sampled == 0 ? 0 : sampled > 16 ? 2 : 1; }

Bytes Items(Rng& rng, int32_t count, bool oldItems) {
  Bytes b = rng.Fill(count > 0 ? static_cast<size_t>(count) * 17 : 0);
  if (oldItems)
    for (size_t i = 16; i < b.size(); i += 17) b[i] = 0;
  return b;
}

Model Build(const GenSpec& spec) {
  Rng rng{spec.seed * 0x9E3779B97F4A7C15ull + 1};
  Model m;
  m.versionCode = static_cast<int>(static_cast<double>(spec.version) * 100.0 + 0.5);
  const bool oldItems = m.versionCode <= 110;
  const int sampledAnalog = static_cast<int>(std::count_if(spec.channels.begin(), spec.channels.end(),
                                                           [](const GenChannel& c) { return c.sampled; }));
  const int lsampled = LogicSampled(spec);
  m.width =
      spec.recordWidth >= 0 ? spec.recordWidth : sampledAnalog + spec.extraValues + LogicWords(lsampled);
  m.keepFirst = spec.keep;
  m.keepLast = spec.purgeLogic ? 0 : LogicWords(lsampled);

  const auto name = [&](int v) {
    return v < static_cast<int>(spec.viewNames.size()) ? spec.viewNames[v] : "";
  };
  m.header = rng.Fill(1458);
  Set32(m.header, 54, static_cast<int32_t>(spec.channels.size()));
  Set32(m.header, 58, static_cast<int32_t>(spec.logic.size()));
  Set32(m.header, 62, spec.headerLink);
  Set32(m.header, 1122, spec.records141);
  Set32(m.header, 1126, spec.records260);
  Set32(m.header, 1130, m.width);
  Set32(m.header, 1202, spec.views);
  uint32_t vbits;
  std::memcpy(&vbits, &spec.version, 4);
  Set32(m.header, 1238, static_cast<int32_t>(vbits));
  m.header[1242] = static_cast<uint8_t>(spec.keep);
  m.header[1243] = static_cast<uint8_t>(static_cast<uint16_t>(spec.keep) >> 8);
  m.header[1244] = spec.purgeLogic ? 0x5A : 0;
  SetName(m.header, 1245, name(0));

  m.records141 = rng.Fill(static_cast<size_t>(spec.records141) * 141);
  if (m.versionCode == 0)
    for (size_t r = 0; r < m.records141.size(); r += 141) std::fill_n(&m.records141[r + 63], 78, 0);

  const int views = std::max(spec.views - 1, 0);
  for (const GenChannel& gc : spec.channels) {
    Channel c{rng.Fill(55), Items(rng, gc.sampled ? 0 : gc.items, oldItems), {}, gc.sampled};
    Set32(c.entry, 3, gc.colour);
    Set32(c.entry, 11, gc.axis);
    Set32(c.entry, 19, gc.link);
    c.entry[35] |= 1;
    Set32(c.entry, 51, gc.sampled ? -1 : gc.items);
    for (int v = 0; v < views; ++v) {
      c.settings.push_back(rng.Fill(15));
      Set32(c.settings.back(), 11, v < static_cast<int>(gc.viewAxes.size()) ? gc.viewAxes[v] : gc.axis);
    }
    m.channels.push_back(std::move(c));
  }
  for (const GenLogic& gl : spec.logic) {
    Logic l{rng.Fill(17), Items(rng, gl.sampled ? 0 : gl.items, oldItems), gl.sampled};
    Set32(l.entry, 13, gl.sampled ? -2 : gl.items);
    m.logic.push_back(std::move(l));
  }
  m.logicOrder = rng.Fill(spec.logic.size() * 4);
  m.logicState = rng.Fill(8);
  m.axes0 = rng.Fill(12);
  for (int v = 0; v < views; ++v) {
    View view{rng.Fill(12), rng.Fill(203)};
    SetName(view.record, 171, name(v + 1));
    m.views.push_back(std::move(view));
  }
  m.records260 = rng.Fill(static_cast<size_t>(spec.records260) * 260);
  return m;
}

// The description of the purged file, from the generator's own reading of the rules.
Model Purged(const GenSpec& spec, Model m) {
  const int k = spec.keep, s = LeadingSampled(spec), removed = s - k;
  const auto renumber = [&](int32_t i) { return i < k ? i : i < s ? -1 : i - removed; };
  // Old colours are converted on reading, over every channel, before any is dropped.
  size_t palette = 0;
  for (Channel& c : m.channels) {
    c.entry[35] = 0;
    if (m.versionCode < 110) {
      const uint32_t rgb = Get32(c.entry, 3) == 4 ? 0x000080 : kOldPalette[palette++ % 64];
      Set32(c.entry, 3, static_cast<int32_t>((rgb >> 16) | (rgb & 0xFF00) | (rgb & 0xFF) << 16));
    }
    Set32(c.entry, 19, renumber(Get32(c.entry, 19)));
  }
  m.channels.erase(m.channels.begin() + k, m.channels.begin() + s);
  const auto clearUnused = [&](Bytes& axes, auto axisOf) {
    for (int a = 0; a < 4; ++a) {
      bool used = false;
      for (const Channel& c : m.channels) used = used || axisOf(c) == a;
      if (!used) axes[a * 3] = 0;
    }
  };
  clearUnused(m.axes0, [](const Channel& c) { return Get32(c.entry, 11); });
  for (size_t v = 0; v < m.views.size(); ++v)
    clearUnused(m.views[v].axes, [v](const Channel& c) { return Get32(c.settings[v], 11); });

  if (spec.purgeLogic) {
    m.logic.erase(m.logic.begin(), m.logic.begin() + LogicSampled(spec));
    m.logicOrder.assign(m.logic.size() * 4, 0);
    for (size_t i = 0; i < m.logic.size(); ++i) Set32(m.logicOrder, i * 4, static_cast<int32_t>(i));
    m.logicState.assign(8, 0);
    for (View& view : m.views) {
      for (size_t i = 0; i < m.logic.size(); ++i) Set32(view.record, i * 4, static_cast<int32_t>(i));
      Set32(view.record, 128, 0);
      Set32(view.record, 132, 0);
    }
  }
  for (size_t v = 0; v < m.views.size() && v < 3; ++v)
    if (m.views[v].record[171] == 0) SetName(m.views[v].record, 171, "Vue n\xB0" + std::to_string(v + 2));
  if (m.header[1245] == 0)
    SetName(m.header, 1245,
            "Vue n\xB0"
            "1");

  Set32(m.header, 54, static_cast<int32_t>(m.channels.size()));
  Set32(m.header, 58, static_cast<int32_t>(m.logic.size()));
  Set32(m.header, 62, renumber(Get32(m.header, 62)));
  Set32(m.header, 1130, m.keepFirst + m.keepLast);
  const float v12 = 1.2f;
  uint32_t bits;
  std::memcpy(&bits, &v12, 4);
  Set32(m.header, 1238, static_cast<int32_t>(bits));
  m.header[1242] = m.header[1243] = m.header[1244] = 0;
  std::fill_n(&m.header[1270], 188, 0);
  m.versionCode = 120;
  return m;
}

// Records of `columns` values, taking the first `first` and the last `last` of each full record.
void WriteRecords(const GenSpec& spec, const Model& m, int first, int last, const Sink& out) {
  const int columns = first + last;
  constexpr int64_t kBlock = 4096;
  std::vector<uint8_t> buf;
  for (int64_t r0 = 0; r0 < spec.records; r0 += kBlock) {
    buf.clear();
    for (int64_t r = r0; r < std::min(spec.records, r0 + kBlock); ++r)
      for (int c = 0; c < columns; ++c) {
        const int col = c < first ? c : m.width - last + (c - first);
        const auto v = static_cast<uint16_t>(RecordValue(r, col));
        buf.push_back(static_cast<uint8_t>(v));
        buf.push_back(static_cast<uint8_t>(v >> 8));
      }
    out(buf.data(), buf.size());
  }
}

void WriteDescription(const GenSpec& spec, const Model& m, const Sink& out) {
  const auto put = [&](const Bytes& b, size_t from = 0, size_t n = SIZE_MAX) {
    n = std::min(n, b.size() - from);
    if (n > 0) out(b.data() + from, n);
  };
  const auto putEvery = [&](const Bytes& b, size_t stride, size_t keep) {
    for (size_t i = 0; i < b.size(); i += stride) put(b, i, keep);
  };
  put(m.header);
  putEvery(m.records141, 141, m.versionCode == 0 ? 63 : 141);
  for (const Channel& c : m.channels) put(c.entry);
  if (!m.logic.empty()) {
    for (const Logic& l : m.logic) put(l.entry);
    put(m.logicOrder);
    put(m.logicState);
  }
  put(m.axes0);
  for (size_t v = 0; v < m.views.size(); ++v) {
    for (const Channel& c : m.channels) put(c.settings[v]);
    put(m.views[v].axes);
    put(m.views[v].record);
  }
  const size_t itemBytes = m.versionCode <= 110 ? 16 : 17;
  for (const Channel& c : m.channels) putEvery(c.items, 17, itemBytes);
  for (const Logic& l : m.logic) putEvery(l.items, 17, itemBytes);
  put(m.records260);
  if (!spec.trailing.empty())
    out(reinterpret_cast<const uint8_t*>(spec.trailing.data()), spec.trailing.size());
}

void WriteFile(const GenSpec& spec, const Model& m, int first, int last, const Sink& out) {
  Bytes h(4);
  Set32(h, 0, static_cast<int32_t>(4 + spec.records * 2 * (first + last)));
  out(h.data(), h.size());
  WriteRecords(spec, m, first, last, out);
  WriteDescription(spec, m, out);
}

std::vector<uint8_t> Collect(const std::function<void(const Sink&)>& write) {
  std::vector<uint8_t> bytes;
  write([&](const uint8_t* d, size_t n) { bytes.insert(bytes.end(), d, d + n); });
  return bytes;
}

}  // namespace

GenSpec Channels(int sampled, int unsampled, int16_t keep) {
  GenSpec spec;
  spec.keep = keep;
  const int n = sampled + unsampled;
  for (int i = 0; i < n; ++i) {
    GenChannel c;
    c.sampled = i < sampled;
    c.items = c.sampled ? 0 : 1 + i % 3;
    c.colour = 0x010101 * (i + 1);
    c.axis = i % 4;
    c.link = n > 1 ? (i + 1) % n : -1;
    spec.channels.push_back(c);
  }
  return spec;
}

int16_t RecordValue(int64_t rec, int col) {
  uint32_t x = static_cast<uint32_t>(rec) * 2654435761u ^ static_cast<uint32_t>(col + 1) * 40503u;
  x ^= x >> 15;
  return static_cast<int16_t>(x);
}

void WriteInput(const GenSpec& spec, const Sink& out) {
  const Model m = Build(spec);
  WriteFile(spec, m, m.width, 0, out);
}

void WriteExpected(const GenSpec& spec, const Sink& out) {
  const Model m = Purged(spec, Build(spec));
  WriteFile(spec, m, m.keepFirst, m.keepLast, out);
}

std::vector<uint8_t> InputBytes(const GenSpec& spec) {
  return Collect([&](const Sink& out) { WriteInput(spec, out); });
}

std::vector<uint8_t> ExpectedBytes(const GenSpec& spec) {
  return Collect([&](const Sink& out) { WriteExpected(spec, out); });
}

bool WriteInputFile(const GenSpec& spec, const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!f) return false;
  bool ok = true;
  WriteInput(spec, [&](const uint8_t* d, size_t n) { ok = ok && std::fwrite(d, 1, n, f.get()) == n; });
  return ok && std::fclose(f.release()) == 0;
}

}  // namespace purge::testing
