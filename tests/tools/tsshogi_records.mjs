// Writes a corpus of game records made by tsshogi (an independent TypeScript shogi library): random legal games
// from the even and handicap starts, with variations, comments, times, names and a result, each exported by
// tsshogi as KIF, KI2 or CSA. The committed fixture came from tsshogi 2.2.0. Run by hand, not in CI:
//   mkdir -p /tmp/tsshogi && cd /tmp/tsshogi && npm install tsshogi
//   NODE_PATH=/tmp/tsshogi/node_modules node tests/tools/tsshogi_records.mjs > tests/data/records/tsshogi_records.jsonl
// Output: one JSON object a line: name, format ("kif", "ki2", "csa"), utf8 (the file is to be stored as UTF-8
// rather than CP932), sfen (the start position), lines (every line from the start to a leaf, depth first,
// children in order, as USI moves separated by spaces; the first is the main line; for CSA only the line the
// export writes, the active one) and text (the export).
import { createRequire } from "node:module";
import path from "node:path";

import { legalMoves, seededRandom } from "./tsshogi_common.mjs";

const require = createRequire(path.join(process.env.NODE_PATH ?? "/tmp/tsshogi/node_modules", "x.js"));
const {
  Record, Position, Move, InitialPositionType, RecordMetadataKey, SpecialMoveType, exportKIF, exportKI2, exportCSA,
} = require("tsshogi");

const random = seededRandom(1213);
const pick = (list) => list[Math.floor(random() * list.length)];

const starts = [
  InitialPositionType.STANDARD, InitialPositionType.STANDARD, InitialPositionType.STANDARD,
  InitialPositionType.HANDICAP_LANCE, InitialPositionType.HANDICAP_RIGHT_LANCE, InitialPositionType.HANDICAP_BISHOP,
  InitialPositionType.HANDICAP_ROOK, InitialPositionType.HANDICAP_ROOK_LANCE, InitialPositionType.HANDICAP_2PIECES,
  InitialPositionType.HANDICAP_4PIECES, InitialPositionType.HANDICAP_6PIECES, InitialPositionType.HANDICAP_8PIECES,
  InitialPositionType.HANDICAP_10PIECES,
];
const comments = ["好手", "表>と十\\ソ", "二行の\n注釈", "悪手。(代案は▲７六歩)", "*印", "'引用"];

// Plays random moves from the record's current node; a move already there is avoided when `other` is set.
function play(record, plies, avoid) {
  for (let i = 0; i < plies; ++i) {
    let moves = legalMoves(record.position);
    if (avoid) moves = moves.filter((m) => m.usi !== avoid);
    avoid = null;
    if (moves.length === 0) return;
    record.append(pick(moves));
    record.current.setElapsedMs(Math.floor(random() * 90) * 1000);
    if (random() < 0.12) record.current.comment = pick(comments);
  }
}

function lines(node, prefix, out) {
  let any = false;
  for (let c = node.next; c; c = c.branch) {
    if (!(c.move instanceof Move)) continue;
    any = true;
    lines(c, [...prefix, c.move.usi], out);
  }
  if (!any) out.push(prefix.join(" "));
  return out;
}

// The line a CSA export writes: the active branch at every node.
function activeLine(record) {
  const moves = [];
  for (let node = record.first; ; ) {
    let next = null;
    for (let c = node.next; c; c = c.branch) if (c.activeBranch) next = c;
    if (!next || !(next.move instanceof Move)) return moves.join(" ");
    moves.push(next.move.usi);
    node = next;
  }
}

const formats = ["kif", "ki2", "csa"];
for (let i = 0; i < 240; ++i) {
  const position = new Position();
  position.reset(pick(starts));
  const record = new Record(position);
  record.metadata.setStandardMetadata(RecordMetadataKey.BLACK_NAME, `先手${i}`);
  record.metadata.setStandardMetadata(RecordMetadataKey.WHITE_NAME, `後手${i}`);
  if (random() < 0.3) record.first.comment = pick(comments);
  const length = 6 + Math.floor(random() * 50);
  play(record, length, null);
  if (random() < 0.5) record.append(pick([SpecialMoveType.RESIGN, SpecialMoveType.INTERRUPT]));
  const mainLength = lines(record.first, [], [])[0].split(" ").length;
  for (let v = Math.floor(random() * 3); v > 0 && mainLength > 1; --v) {
    const ply = 1 + Math.floor(random() * (mainLength - 1));
    record.goto(ply - 1);
    const existing = record.current.next && record.current.next.move instanceof Move ? record.current.next.move.usi : null;
    play(record, 1 + Math.floor(random() * 8), existing);
  }
  const format = formats[i % 3];
  const text = format === "kif" ? exportKIF(record) : format === "ki2" ? exportKI2(record) : exportCSA(record);
  const utf8 = Math.floor(i / 3) % 2 === 1;
  console.log(JSON.stringify({
    name: `record${i}`, format, utf8, sfen: record.initialPosition.sfen,
    lines: format === "csa" ? [activeLine(record)] : lines(record.first, [], []), text,
  }));
}
