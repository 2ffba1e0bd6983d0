// A recording's length put into its WebM file: browsers' recorders write the video as it comes and
// leave out the Segment Info's Duration, so players show no length and cannot seek well.
"use strict";

window.outroWebm = (() => {
  const kSegment = 0x18538067;
  const kInfo = 0x1549a966;
  const kDuration = 0x4489;
  const kCluster = 0x1f43b675;
  const kTimecode = 0xe7;
  const kSimpleBlock = 0xa3;
  const kBlockGroup = 0xa0;
  const kBlock = 0xa1;
  // Children of the Segment: an element of unknown size (a Cluster as it was recorded) ends where
  // one of these begins.
  const kSegmentChildren = new Set([0x114d9b74, kInfo, 0x1654ae6b, kCluster, 0x1c53bb6b, 0x1043a770, 0x1254c367, 0x1941a469]);
  // Elements holding positions within the Segment (SeekHead, Seek; Cues, CuePoint, CueTrackPositions)
  // and the positions themselves (SeekPosition, CueClusterPosition).
  const kPositionParents = new Set([0x114d9b74, 0x4dbb, 0x1c53bb6b, 0xbb, 0xb7]);
  const kPositions = new Set([0x53ac, 0xf1]);

  // An element's header at `at`: its ID, where its data starts and its size (null when unknown).
  function header(bytes, at) {
    const idLength = Math.clz32(bytes[at]) - 23;
    if (idLength < 1 || idLength > 4) throw new Error("not EBML");
    let id = 0;
    for (let i = 0; i < idLength; ++i) id = id * 256 + bytes[at + i];
    const sizeAt = at + idLength;
    const sizeLength = Math.clz32(bytes[sizeAt]) - 23;
    if (sizeLength < 1 || sizeLength > 8) throw new Error("not EBML");
    let size = bytes[sizeAt] & (0xff >> sizeLength);
    let unknown = size === (0xff >> sizeLength);
    for (let i = 1; i < sizeLength; ++i) {
      size = size * 256 + bytes[sizeAt + i];
      unknown = unknown && bytes[sizeAt + i] === 0xff;
    }
    return { id, at, sizeAt, sizeLength, dataAt: sizeAt + sizeLength, size: unknown ? null : size };
  }

  const readUint = (bytes, at, length) => bytes.subarray(at, at + length).reduce((value, byte) => value * 256 + byte, 0);

  function writeUint(bytes, at, length, value) {
    for (let i = length - 1; i >= 0; --i, value = Math.floor(value / 256)) bytes[at + i] = value % 256;
  }

  // The elements from `at` to `end` (a master element's data), each with `end` where it ends.
  function* children(bytes, at, end) {
    while (at < end) {
      const element = header(bytes, at);
      if (element.size === null && element.id === kSegment) {
        element.end = end;
      } else if (element.size === null) {
        // Unknown size (a Cluster as it was recorded): up to the next child of the Segment.
        let inner = element.dataAt;
        while (inner < end && !kSegmentChildren.has(header(bytes, inner).id)) {
          const child = header(bytes, inner);
          inner = child.dataAt + child.size;
        }
        element.end = Math.min(inner, end);
      } else {
        element.end = Math.min(element.dataAt + element.size, end);
      }
      yield element;
      at = element.end;
    }
  }

  // The time of the last frame, in the Segment's timecode units (those of the Duration too).
  function lastFrameTime(bytes, cluster) {
    let clusterTime = 0;
    let last = 0;
    for (const element of children(bytes, cluster.dataAt, cluster.end)) {
      if (element.id === kTimecode) clusterTime = readUint(bytes, element.dataAt, element.size);
      const block = element.id === kSimpleBlock ? element :
        element.id === kBlockGroup ? [...children(bytes, element.dataAt, element.end)].find((e) => e.id === kBlock) : null;
      if (block) {
        // The track number, coded as a size is, then the time from the Cluster's.
        const timeAt = block.dataAt + Math.clz32(bytes[block.dataAt]) - 23;
        const relative = (bytes[timeAt] << 24 >> 16) | bytes[timeAt + 1];
        last = Math.max(last, clusterTime + relative);
      }
    }
    return last;
  }

  // Element size `value` in the shortest EBML form.
  function sizeBytes(value) {
    let length = 1;
    while (value >= 2 ** (7 * length) - 1) ++length;
    const out = new Uint8Array(length);
    writeSize(out, 0, length, value);
    return out;
  }

  function writeSize(bytes, at, length, value) {
    writeUint(bytes, at, length, value);
    bytes[at] |= 0x80 >> (length - 1);
  }

  // The WebM file with its Duration set to the time of its last frame; the file as it was when it
  // cannot be read so.
  function withDurationBytes(bytes) {
    const segment = [...children(bytes, 0, bytes.length)].find((e) => e.id === kSegment);
    let info = null;
    let duration = null;
    let last = 0;
    const positions = [];
    const findPositions = (element) => {
      if (kPositions.has(element.id)) positions.push(element);
      if (kPositionParents.has(element.id)) for (const child of children(bytes, element.dataAt, element.end)) findPositions(child);
    };
    for (const element of children(bytes, segment.dataAt, segment.end)) {
      if (element.id === kInfo) {
        info = element;
        for (const child of children(bytes, element.dataAt, element.end)) {
          if (child.id === kDuration) duration = child;
        }
      } else if (element.id === kCluster) {
        last = Math.max(last, lastFrameTime(bytes, element));
      }
      findPositions(element);
    }
    if (!info || last <= 0) return bytes;
    if (duration && (duration.size === 4 || duration.size === 8)) {
      const view = new DataView(bytes.buffer, bytes.byteOffset + duration.dataAt, duration.size);
      if (duration.size === 8) view.setFloat64(0, last);
      else view.setFloat32(0, last);
      return bytes;
    }
    // A Duration element (ID, size 8, a 64-bit float) at the end of the Info, whose size grows.
    const added = new Uint8Array(11);
    added.set([0x44, 0x89, 0x88]);
    new DataView(added.buffer).setFloat64(3, last);
    const infoSize = sizeBytes(info.size + added.length);
    const grown = infoSize.length + added.length - info.sizeLength;
    for (const position of positions) {
      const at = segment.dataAt + readUint(bytes, position.dataAt, position.size);
      if (at > info.at) writeUint(bytes, position.dataAt, position.size, at - segment.dataAt + grown);
    }
    if (segment.size !== null) writeSize(bytes, segment.sizeAt, segment.sizeLength, segment.size + grown);
    const out = new Uint8Array(bytes.length + grown);
    out.set(bytes.subarray(0, info.sizeAt));
    out.set(infoSize, info.sizeAt);
    out.set(bytes.subarray(info.dataAt, info.end), info.sizeAt + infoSize.length);
    out.set(added, info.sizeAt + infoSize.length + info.size);
    out.set(bytes.subarray(info.end), info.end + grown);
    return out;
  }

  async function withDuration(blob) {
    const bytes = new Uint8Array(await blob.arrayBuffer());
    try {
      return new Blob([withDurationBytes(bytes)], { type: blob.type });
    } catch {
      return blob;
    }
  }

  return { withDuration, withDurationBytes };
})();
