#include "engine/mp4_finish.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "engine/mp4_boxes.h"
#include "platform/fd_io.h"

namespace {

constexpr uint32_t kFtyp = box_type("ftyp");
constexpr uint32_t kMoov = box_type("moov");
constexpr uint32_t kMoof = box_type("moof");
constexpr uint32_t kMdat = box_type("mdat");
constexpr uint32_t kFree = box_type("free");
constexpr uint32_t kFragmentTable = box_type("mfra");

// The header and index boxes are small; anything larger is no file of ours.
constexpr int64_t kLargestIndexBox = 64 << 20;

// Track fragment header flags.
constexpr uint32_t kBaseDataOffset = 0x1;
constexpr uint32_t kDescriptionIndex = 0x2;
constexpr uint32_t kDefaultDuration = 0x8;
constexpr uint32_t kDefaultSize = 0x10;
constexpr uint32_t kDefaultFlags = 0x20;
constexpr uint32_t kBaseIsMoof = 0x20000;
// Track run flags.
constexpr uint32_t kDataOffset = 0x1;
constexpr uint32_t kFirstSampleFlags = 0x4;
constexpr uint32_t kSampleDuration = 0x100;
constexpr uint32_t kSampleSize = 0x200;
constexpr uint32_t kSampleFlags = 0x400;
constexpr uint32_t kSampleTimeOffset = 0x800;
// In a sample's flags: it is no key frame.
constexpr uint32_t kNonSyncSample = 0x10000;

struct Sample {
  int64_t offset = 0;
  uint32_t size = 0;
  uint32_t duration = 0;
  int32_t time_offset = 0;  // presentation minus decoding time
  bool sync = true;
  uint32_t description = 1;
};

struct Edit {
  int64_t duration = 0;  // movie time scale
  int64_t media_time = 0;
  uint32_t rate = 0;
};

struct Track {
  uint32_t id = 0;
  uint32_t timescale = 0;
  bool has_defaults = false;
  uint32_t default_description = 1;
  uint32_t default_duration = 0;
  uint32_t default_size = 0;
  uint32_t default_flags = 0;
  std::vector<Edit> edits;
  std::vector<Sample> samples;
  int64_t decode_end = 0;  // the decoding time of the next sample

  int64_t media_duration() const { return decode_end; }
  int64_t presentation_end() const {
    int64_t decode = 0;
    int64_t end = 0;
    for (const Sample& s : samples) {
      end = std::max(end, decode + s.time_offset + s.duration);
      decode += s.duration;
    }
    return end;
  }
};

struct Movie {
  uint32_t timescale = 0;
  std::vector<Track> tracks;
  Track* track(uint32_t id) {
    for (Track& t : tracks)
      if (t.id == id) return &t;
    return nullptr;
  }
  const Track* track(uint32_t id) const { return const_cast<Movie*>(this)->track(id); }
};

int64_t rescale(int64_t value, uint32_t from, uint32_t to) {
  return static_cast<int64_t>((static_cast<__int128>(value) * to + from / 2) / from);
}

const Mp4Box* find_box(const std::vector<Mp4Box>& boxes, uint32_t type) {
  for (const Mp4Box& b : boxes)
    if (b.type == type) return &b;
  return nullptr;
}

BoxReader body_reader(const std::vector<uint8_t>& data, const Mp4Box& box) {
  return BoxReader(data.data() + box.body(), static_cast<size_t>(box.size - box.header));
}

bool read_box(int fd, const Mp4Box& box, std::vector<uint8_t>* data) {
  if (box.size > kLargestIndexBox) return false;
  data->resize(static_cast<size_t>(box.size));
  return qx::platform::read_all_at(fd, data->data(), data->size(), box.at);
}

// The word after the creation and modification times: the time scale in mvhd and mdhd, the
// track id in tkhd. 0 when it cannot be read.
uint32_t read_word_after_times(const std::vector<uint8_t>& data, const Mp4Box& box) {
  BoxReader r = body_reader(data, box);
  const bool wide = r.u8() == 1;
  r.skip(3 + (wide ? 16 : 8));
  const uint32_t word = r.u32();
  return r.ok() ? word : 0;
}

bool read_edits(const std::vector<uint8_t>& data, const Mp4Box& edts, Track* track) {
  std::vector<Mp4Box> children;
  if (!child_boxes(data, static_cast<size_t>(edts.body()), static_cast<size_t>(edts.end()), &children)) return false;
  const Mp4Box* elst = find_box(children, box_type("elst"));
  if (elst == nullptr) return true;
  BoxReader r = body_reader(data, *elst);
  const bool wide = r.u8() == 1;
  r.skip(3);
  const uint32_t count = r.u32();
  for (uint32_t i = 0; i < count && r.ok(); ++i) {
    Edit edit;
    edit.duration = static_cast<int64_t>(wide ? r.u64() : r.u32());
    edit.media_time = wide ? static_cast<int64_t>(r.u64()) : static_cast<int32_t>(r.u32());
    edit.rate = r.u32();
    track->edits.push_back(edit);
  }
  return r.ok();
}

bool read_track(const std::vector<uint8_t>& data, const Mp4Box& trak, Track* track) {
  std::vector<Mp4Box> children;
  if (!child_boxes(data, static_cast<size_t>(trak.body()), static_cast<size_t>(trak.end()), &children)) return false;
  const Mp4Box* tkhd = find_box(children, box_type("tkhd"));
  const Mp4Box* mdia = find_box(children, box_type("mdia"));
  if (tkhd == nullptr || mdia == nullptr) return false;
  track->id = read_word_after_times(data, *tkhd);
  if (track->id == 0) return false;
  if (const Mp4Box* edts = find_box(children, box_type("edts")); edts != nullptr && !read_edits(data, *edts, track))
    return false;
  std::vector<Mp4Box> media;
  if (!child_boxes(data, static_cast<size_t>(mdia->body()), static_cast<size_t>(mdia->end()), &media)) return false;
  const Mp4Box* mdhd = find_box(media, box_type("mdhd"));
  track->timescale = mdhd != nullptr ? read_word_after_times(data, *mdhd) : 0;
  return track->timescale > 0;
}

bool read_defaults(const std::vector<uint8_t>& data, const Mp4Box& mvex, Movie* movie) {
  std::vector<Mp4Box> children;
  if (!child_boxes(data, static_cast<size_t>(mvex.body()), static_cast<size_t>(mvex.end()), &children)) return false;
  for (const Mp4Box& trex : children) {
    if (trex.type != box_type("trex")) continue;
    BoxReader r = body_reader(data, trex);
    r.skip(4);
    Track* track = movie->track(r.u32());
    if (track == nullptr) return false;
    track->default_description = r.u32();
    track->default_duration = r.u32();
    track->default_size = r.u32();
    track->default_flags = r.u32();
    track->has_defaults = r.ok();
  }
  return true;
}

// The movie and its tracks from the first index, which describes no samples of its own.
bool read_movie(const std::vector<uint8_t>& moov, Movie* movie) {
  std::vector<Mp4Box> children;
  if (!child_boxes(moov, 8, moov.size(), &children)) return false;
  const Mp4Box* mvhd = find_box(children, box_type("mvhd"));
  const Mp4Box* mvex = find_box(children, box_type("mvex"));
  if (mvhd == nullptr || mvex == nullptr) return false;
  movie->timescale = read_word_after_times(moov, *mvhd);
  for (const Mp4Box& box : children) {
    if (box.type != box_type("trak")) continue;
    movie->tracks.emplace_back();
    if (!read_track(moov, box, &movie->tracks.back())) return false;
  }
  if (movie->timescale == 0 || movie->tracks.empty() || !read_defaults(moov, *mvex, movie)) return false;
  for (const Track& t : movie->tracks)
    if (!t.has_defaults) return false;
  return true;
}

// The samples of one track fragment; `data_end` is where the previous one's data ended.
bool read_track_fragment(const std::vector<uint8_t>& moof, const Mp4Box& traf, int64_t moof_at, const Mp4Box& mdat,
                         Movie* movie, int64_t* data_end) {
  std::vector<Mp4Box> children;
  if (!child_boxes(moof, static_cast<size_t>(traf.body()), static_cast<size_t>(traf.end()), &children)) return false;
  const Mp4Box* tfhd = find_box(children, box_type("tfhd"));
  if (tfhd == nullptr) return false;
  BoxReader header = body_reader(moof, *tfhd);
  header.skip(1);
  const uint32_t flags = header.u24();
  Track* track = movie->track(header.u32());
  if (track == nullptr) return false;
  int64_t base = flags & kBaseIsMoof ? moof_at : *data_end;
  if (flags & kBaseDataOffset) base = static_cast<int64_t>(header.u64());
  const uint32_t description = flags & kDescriptionIndex ? header.u32() : track->default_description;
  const uint32_t default_duration = flags & kDefaultDuration ? header.u32() : track->default_duration;
  const uint32_t default_size = flags & kDefaultSize ? header.u32() : track->default_size;
  const uint32_t default_flags = flags & kDefaultFlags ? header.u32() : track->default_flags;
  if (!header.ok()) return false;

  if (const Mp4Box* tfdt = find_box(children, box_type("tfdt")); tfdt != nullptr) {
    BoxReader r = body_reader(moof, *tfdt);
    const bool wide = r.u8() == 1;
    r.skip(3);
    const int64_t decode = static_cast<int64_t>(wide ? r.u64() : r.u32());
    // Decoding starts at 0; a gap between fragments lengthens the sample before it.
    if (!r.ok() || decode < track->decode_end || (track->samples.empty() && decode != 0)) return false;
    if (decode > track->decode_end) {
      const int64_t longer = track->samples.back().duration + (decode - track->decode_end);
      if (longer > std::numeric_limits<uint32_t>::max()) return false;
      track->samples.back().duration = static_cast<uint32_t>(longer);
      track->decode_end = decode;
    }
  }

  int64_t at = base;
  for (const Mp4Box& trun : children) {
    if (trun.type != box_type("trun")) continue;
    BoxReader r = body_reader(moof, trun);
    const bool signed_offsets = r.u8() == 1;
    const uint32_t run_flags = r.u24();
    const uint32_t count = r.u32();
    if (run_flags & kDataOffset) at = base + static_cast<int32_t>(r.u32());
    const uint32_t first_flags = run_flags & kFirstSampleFlags ? r.u32() : default_flags;
    for (uint32_t i = 0; i < count && r.ok(); ++i) {
      Sample s;
      s.duration = run_flags & kSampleDuration ? r.u32() : default_duration;
      s.size = run_flags & kSampleSize ? r.u32() : default_size;
      const uint32_t sample_flags = run_flags & kSampleFlags ? r.u32() : i == 0 ? first_flags : default_flags;
      if (run_flags & kSampleTimeOffset) {
        const uint32_t offset = r.u32();
        if (!signed_offsets && offset > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return false;
        s.time_offset = static_cast<int32_t>(offset);
      }
      s.sync = (sample_flags & kNonSyncSample) == 0;
      s.description = description;
      s.offset = at;
      // Every sample lies in the media data that follows its fragment's index.
      if (at < mdat.body() || at + s.size > mdat.end()) return false;
      at += s.size;
      track->decode_end += s.duration;
      track->samples.push_back(s);
    }
    if (!r.ok()) return false;
  }
  *data_end = at;
  return true;
}

bool read_fragment(const std::vector<uint8_t>& moof, int64_t moof_at, const Mp4Box& mdat, Movie* movie) {
  std::vector<Mp4Box> children;
  if (!child_boxes(moof, 8, moof.size(), &children)) return false;
  int64_t data_end = moof_at;
  for (const Mp4Box& traf : children)
    if (traf.type == box_type("traf") && !read_track_fragment(moof, traf, moof_at, mdat, movie, &data_end))
      return false;
  return true;
}

// --- the index of the plain file ---

bool fits_32(int64_t value) {
  return value >= 0 && value <= std::numeric_limits<uint32_t>::max();
}

// mvhd, tkhd and mdhd again with `duration`, in 64-bit times when it needs them.
bool put_with_duration(BoxWriter& out, const std::vector<uint8_t>& data, const Mp4Box& box, int64_t duration) {
  BoxReader r = body_reader(data, box);
  const bool was_wide = r.u8() == 1;
  const uint32_t flags = r.u24();
  const uint64_t created = was_wide ? r.u64() : r.u32();
  const uint64_t modified = was_wide ? r.u64() : r.u32();
  // tkhd: the track id and a reserved word; the others: the time scale.
  const bool track_header = box.type == box_type("tkhd");
  const uint32_t id_or_scale = r.u32();
  const uint32_t reserved = track_header ? r.u32() : 0;
  r.skip(was_wide ? 8 : 4);
  if (!r.ok()) return false;
  const size_t rest = static_cast<size_t>(box.size - box.header) - r.at();
  const bool wide = was_wide || !fits_32(duration);
  out.begin(box.type);
  out.u32((wide ? 1u : 0u) << 24 | flags);
  if (wide) {
    out.u64(created);
    out.u64(modified);
  } else {
    out.u32(static_cast<uint32_t>(created));
    out.u32(static_cast<uint32_t>(modified));
  }
  out.u32(id_or_scale);
  if (track_header) out.u32(reserved);
  if (wide)
    out.u64(static_cast<uint64_t>(duration));
  else
    out.u32(static_cast<uint32_t>(duration));
  out.bytes(data.data() + box.end() - rest, rest);
  out.end();
  return true;
}

// The edit that runs "to the end" of a fragmented file gets its length.
std::vector<Edit> finished_edits(const Track& track, uint32_t movie_timescale) {
  std::vector<Edit> edits = track.edits;
  if (!edits.empty() && edits.back().duration == 0 && edits.back().media_time >= 0)
    edits.back().duration = std::max<int64_t>(
        0, rescale(track.presentation_end() - edits.back().media_time, track.timescale, movie_timescale));
  return edits;
}

int64_t presented_duration(const Track& track, uint32_t movie_timescale) {
  if (track.edits.empty()) return rescale(track.media_duration(), track.timescale, movie_timescale);
  int64_t total = 0;
  for (const Edit& e : finished_edits(track, movie_timescale)) total += e.duration;
  return total;
}

void put_edits(BoxWriter& out, const Track& track, uint32_t movie_timescale) {
  const std::vector<Edit> edits = finished_edits(track, movie_timescale);
  bool wide = false;
  for (const Edit& e : edits)
    wide = wide || !fits_32(e.duration) || e.media_time < std::numeric_limits<int32_t>::min() ||
           e.media_time > std::numeric_limits<int32_t>::max();
  out.begin(box_type("edts"));
  out.begin(box_type("elst"));
  out.u32((wide ? 1u : 0u) << 24);
  out.u32(static_cast<uint32_t>(edits.size()));
  for (const Edit& e : edits) {
    if (wide) {
      out.u64(static_cast<uint64_t>(e.duration));
      out.u64(static_cast<uint64_t>(e.media_time));
    } else {
      out.u32(static_cast<uint32_t>(e.duration));
      out.u32(static_cast<uint32_t>(static_cast<int32_t>(e.media_time)));
    }
    out.u32(e.rate);
  }
  out.end();
  out.end();
}

// Counts of equal neighbours: {count, value}.
template <typename Value, typename Of>
std::vector<std::pair<uint32_t, Value>> runs(const std::vector<Sample>& samples, Of of) {
  std::vector<std::pair<uint32_t, Value>> out;
  for (const Sample& s : samples) {
    if (!out.empty() && out.back().second == of(s))
      ++out.back().first;
    else
      out.emplace_back(1, of(s));
  }
  return out;
}

void put_sample_tables(BoxWriter& out, const Track& track) {
  const std::vector<Sample>& samples = track.samples;
  out.begin(box_type("stts"));
  out.u32(0);
  const auto durations = runs<uint32_t>(samples, [](const Sample& s) { return s.duration; });
  out.u32(static_cast<uint32_t>(durations.size()));
  for (const auto& [count, duration] : durations) {
    out.u32(count);
    out.u32(duration);
  }
  out.end();

  const auto offsets = runs<int32_t>(samples, [](const Sample& s) { return s.time_offset; });
  if (offsets.size() > 1 || (!offsets.empty() && offsets.front().second != 0)) {
    const bool negative =
        std::any_of(samples.begin(), samples.end(), [](const Sample& s) { return s.time_offset < 0; });
    out.begin(box_type("ctts"));
    out.u32((negative ? 1u : 0u) << 24);
    out.u32(static_cast<uint32_t>(offsets.size()));
    for (const auto& [count, offset] : offsets) {
      out.u32(count);
      out.u32(static_cast<uint32_t>(offset));
    }
    out.end();
  }

  if (std::any_of(samples.begin(), samples.end(), [](const Sample& s) { return !s.sync; })) {
    std::vector<uint32_t> keys;
    for (size_t i = 0; i < samples.size(); ++i)
      if (samples[i].sync) keys.push_back(static_cast<uint32_t>(i + 1));
    out.begin(box_type("stss"));
    out.u32(0);
    out.u32(static_cast<uint32_t>(keys.size()));
    for (uint32_t k : keys) out.u32(k);
    out.end();
  }

  // A chunk is a run of samples that lie one after the other in the file.
  struct Chunk {
    int64_t offset;
    uint32_t samples;
    uint32_t description;
  };
  std::vector<Chunk> chunks;
  for (size_t i = 0; i < samples.size(); ++i) {
    const Sample& s = samples[i];
    if (i > 0 && s.offset == samples[i - 1].offset + samples[i - 1].size && s.description == chunks.back().description)
      ++chunks.back().samples;
    else
      chunks.push_back(Chunk{s.offset, 1, s.description});
  }
  std::vector<uint32_t> first_of_run;
  for (size_t i = 0; i < chunks.size(); ++i)
    if (i == 0 || chunks[i].samples != chunks[i - 1].samples || chunks[i].description != chunks[i - 1].description)
      first_of_run.push_back(static_cast<uint32_t>(i));
  out.begin(box_type("stsc"));
  out.u32(0);
  out.u32(static_cast<uint32_t>(first_of_run.size()));
  for (uint32_t i : first_of_run) {
    out.u32(i + 1);
    out.u32(chunks[i].samples);
    out.u32(chunks[i].description);
  }
  out.end();

  out.begin(box_type("stsz"));
  out.u32(0);
  out.u32(0);
  out.u32(static_cast<uint32_t>(samples.size()));
  for (const Sample& s : samples) out.u32(s.size);
  out.end();

  const bool wide = std::any_of(chunks.begin(), chunks.end(), [](const Chunk& c) { return !fits_32(c.offset); });
  out.begin(box_type(wide ? "co64" : "stco"));
  out.u32(0);
  out.u32(static_cast<uint32_t>(chunks.size()));
  for (const Chunk& c : chunks) {
    if (wide)
      out.u64(static_cast<uint64_t>(c.offset));
    else
      out.u32(static_cast<uint32_t>(c.offset));
  }
  out.end();
}

// Copies the box, rebuilding on the way what the fragments change: times, edits and sample
// tables; the fragments' defaults (mvex) are left out.
bool put_box(BoxWriter& out, const std::vector<uint8_t>& moov, const Mp4Box& box, const Movie& movie,
             const Track* track) {
  const uint32_t type = box.type;
  if (type == box_type("mvex")) return true;
  if (type == box_type("mvhd")) {
    int64_t longest = 0;
    for (const Track& t : movie.tracks) longest = std::max(longest, presented_duration(t, movie.timescale));
    return put_with_duration(out, moov, box, longest);
  }
  if (track != nullptr && type == box_type("tkhd")) {
    return put_with_duration(out, moov, box, presented_duration(*track, movie.timescale));
  }
  if (track != nullptr && type == box_type("mdhd")) {
    return put_with_duration(out, moov, box, track->media_duration());
  }
  if (track != nullptr && type == box_type("edts")) {
    put_edits(out, *track, movie.timescale);
    return true;
  }
  const bool container = type == kMoov || type == box_type("trak") || type == box_type("mdia") ||
                         type == box_type("minf") || type == box_type("stbl");
  if (!container) {
    out.bytes(moov.data() + box.at, static_cast<size_t>(box.size));
    return true;
  }
  std::vector<Mp4Box> children;
  if (!child_boxes(moov, static_cast<size_t>(box.body()), static_cast<size_t>(box.end()), &children)) return false;
  if (type == box_type("trak")) {
    const Mp4Box* tkhd = find_box(children, box_type("tkhd"));
    track = tkhd != nullptr ? movie.track(read_word_after_times(moov, *tkhd)) : nullptr;
    if (track == nullptr) return false;
  }
  out.begin(type);
  for (const Mp4Box& child : children) {
    // The sample description stays; the tables of the samples are new.
    if (type == box_type("stbl") && child.type != box_type("stsd")) continue;
    if (!put_box(out, moov, child, movie, track)) return false;
  }
  if (type == box_type("stbl") && track != nullptr) put_sample_tables(out, *track);
  out.end();
  return true;
}

bool write_type(int fd, int64_t box_at, uint32_t type) {
  uint8_t bytes[4];
  put_u32(bytes, type);
  return qx::platform::write_all_at(fd, bytes, sizeof bytes, box_at + 4) == sizeof bytes;
}

// The brands of a plain MP4 of H.264 and AAC, in the room the fragmented file's brands take;
// none when there is no room for one.
std::vector<uint8_t> plain_brands(const Mp4Box& ftyp) {
  const int64_t slots = (ftyp.size - ftyp.header - 8) / 4;
  if (slots < 1) return {};
  BoxWriter brands;
  brands.u32(box_type("isom"));
  brands.u32(0x200);
  const uint32_t compatible[] = {box_type("isom"), box_type("avc1"), box_type("mp41"), box_type("iso2")};
  for (int64_t i = 0; i < slots; ++i) brands.u32(compatible[std::min<int64_t>(i, 3)]);
  return brands.data();
}

// Everything that takes memory comes before the first write: memory that runs out leaves the
// file as it was.
bool index_fragments(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int64_t size = st.st_size;
  int64_t whole = 0;
  const std::vector<Mp4Box> boxes = top_level_boxes(fd, size, &whole);
  if (whole != size || boxes.empty() || boxes.front().type != kFtyp) return false;

  // The first index (the movie without samples), then the fragments, each an index and its media
  // data.
  const Mp4Box* first_index = nullptr;
  std::vector<size_t> fragments;
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (boxes[i].type == kMoov) {
      if (first_index != nullptr || !fragments.empty()) return false;
      first_index = &boxes[i];
    } else if (boxes[i].type == kMoof) {
      if (first_index == nullptr || i + 1 >= boxes.size() || boxes[i + 1].type != kMdat) return false;
      fragments.push_back(i);
    }
  }
  if (first_index == nullptr || fragments.empty()) return false;
  std::vector<uint8_t> moov;
  Movie movie;
  if (!read_box(fd, *first_index, &moov) || first_index->header != 8 || !read_movie(moov, &movie)) return false;
  std::vector<uint8_t> moof;
  for (size_t i : fragments)
    if (!read_box(fd, boxes[i], &moof) || boxes[i].header != 8 ||
        !read_fragment(moof, boxes[i].at, boxes[i + 1], &movie))
      return false;

  BoxWriter index;
  if (!put_box(index, moov, Mp4Box{kMoov, 0, static_cast<int64_t>(moov.size()), 8}, movie, nullptr)) return false;
  std::vector<uint8_t> bytes = index.data();
  const std::vector<uint8_t> brands = plain_brands(boxes.front());
  if (brands.empty()) return false;

  // Each step leaves a file that plays: the new index goes in as free space and is then named;
  // readers keep to the first index until the fragments and it have become free space.
  put_u32(bytes.data() + 4, kFree);
  if (qx::platform::write_all_at(fd, bytes.data(), bytes.size(), size) != bytes.size() ||
      !write_type(fd, size, kMoov)) {
    if (::ftruncate(fd, size) != 0) return false;
    return false;
  }
  for (size_t i = 0; i < boxes.size(); ++i)
    if ((boxes[i].type == kMoof || boxes[i].type == kFragmentTable) && !write_type(fd, boxes[i].at, kFree))
      return false;
  return write_type(fd, first_index->at, kFree) &&
         qx::platform::write_all_at(fd, brands.data(), brands.size(), boxes.front().body()) == brands.size();
}

}  // namespace

bool index_fragmented_mp4(int fd) {
  try {
    return index_fragments(fd);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool mend_cut_mp4(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  int64_t kept = 0;
  std::vector<Mp4Box> boxes = top_level_boxes(fd, st.st_size, &kept);
  // Every whole box stays, but a fragment's index whose media data is not whole.
  if (!boxes.empty() && boxes.back().type == kMoof) {
    kept = boxes.back().at;
    boxes.pop_back();
  }
  if (kept < st.st_size && ::ftruncate(fd, static_cast<off_t>(kept)) != 0) return false;
  const bool movie = std::any_of(boxes.begin(), boxes.end(), [](const Mp4Box& b) { return b.type == kMoov; });
  const bool fragment = std::any_of(boxes.begin(), boxes.end(), [](const Mp4Box& b) { return b.type == kMoof; });
  return movie && fragment;
}
