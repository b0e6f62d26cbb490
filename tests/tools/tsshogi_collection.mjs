// Writes a small folder of game records made with tsshogi (an independent TypeScript shogi library) for the
// collection-analysis tests, then reads the written files back with tsshogi's own importers and counts what
// the analysis must find: games, distinct positions before a move, and per move of the start position the
// games that played it and the wins of each side (the side to move after the last move lost). Run by hand,
// not in CI:
//   mkdir -p /tmp/tsshogi && cd /tmp/tsshogi && npm install tsshogi
//   NODE_PATH=/tmp/tsshogi/node_modules node tests/tools/tsshogi_collection.mjs tests/data/kifusyu/collection \
//       > tests/data/kifusyu/collection_counts.json
// Layout: three records at the top, two subfolders (the second with a subfolder of its own); CP932 files
// (through iconv), names from a small pool, each game opening with one of a few fixed lines and then played
// on at random.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";

import { legalMoves, seededRandom } from "./tsshogi_common.mjs";

const require = createRequire(path.join(process.env.NODE_PATH ?? "/tmp/tsshogi/node_modules", "x.js"));
const {
  Record, Position, InitialPositionType, RecordMetadataKey, SpecialMoveType, exportKIF, exportKI2, exportCSA,
  importKIF, importKI2, importCSA,
} = require("tsshogi");

const out = process.argv[2];
if (!out) throw new Error("usage: tsshogi_collection.mjs OUTPUT_FOLDER");
const random = seededRandom(3232);
const pick = (list) => list[Math.floor(random() * list.length)];

const players = ["山田太郎", "田中一郎", "佐藤花子", "山本"];
const openings = [
  "7g7f 3c3d 6g6f 8c8d 2h6h",                                        // 四間飛車
  "2g2f 8c8d 2f2e 8d8e",                                             // 相掛かり
  "2g2f 8c8d 2f2e 8d8e 7g7f 3c3d 2e2d 2c2d 2h2d 8e8f 8g8f 8b8f 2d3d", // 横歩取り
  "7g7f 8c8d",
];

// A random legal move that is not a pawn drop giving mate (the analysis refuses those as illegal).
function randomMove(position) {
  const moves = legalMoves(position).filter((m) => {
    if (!(m.usi.startsWith("P*"))) return true;
    const after = position.clone();
    after.doMove(m);
    return !(after.checked && legalMoves(after).length === 0);
  });
  return moves.length === 0 ? null : pick(moves);
}

function makeGame(i) {
  const position = new Position();
  position.reset(InitialPositionType.STANDARD);
  const record = new Record(position);
  const black = pick(players);
  let white = pick(players);
  while (white === black) white = pick(players);
  record.metadata.setStandardMetadata(RecordMetadataKey.BLACK_NAME, black);
  record.metadata.setStandardMetadata(RecordMetadataKey.WHITE_NAME, white);
  for (const usi of openings[i % openings.length].split(" ")) {
    const m = record.position.createMoveByUSI(usi);
    if (!m || !record.position.isValidMove(m)) throw new Error(`opening move ${usi} is not valid`);
    record.append(m);
  }
  const length = 10 + Math.floor(random() * 40);
  for (let k = 0; k < length; ++k) {
    const m = randomMove(record.position);
    if (!m) break;
    record.append(m);
  }
  if (random() < 0.5) record.append(SpecialMoveType.RESIGN);
  return record;
}

const layout = [
  "a_game.kif", "b_game.csa", "c_game.ki2",
  "sub1/d.kif", "sub1/e.csa", "sub1/f.ki2", "sub1/g.kif",
  "sub2/h.csa", "sub2/i.ki2", "sub2/j.kif", "sub2/deep/k.csa", "sub2/deep/l.kif",
];
for (let i = 0; i < layout.length; ++i) {
  const file = path.join(out, layout[i]);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  const record = makeGame(i);
  const ext = path.extname(file);
  const text = ext === ".kif" ? exportKIF(record) : ext === ".ki2" ? exportKI2(record) : exportCSA(record);
  fs.writeFileSync(file, execFileSync("iconv", ["-f", "UTF-8", "-t", "CP932"], { input: text.replace(/\r?\n/g, "\r\n") }));
}

// The independent count, from the files as written.
const positions = new Set();
const startMoves = {};
let games = 0;
for (const name of layout) {
  const bytes = fs.readFileSync(path.join(out, name));
  const text = new TextDecoder("shift_jis").decode(bytes);
  const ext = path.extname(name);
  const record = ext === ".kif" ? importKIF(text) : ext === ".ki2" ? importKI2(text) : importCSA(text);
  if (record instanceof Error) throw record;
  ++games;
  const moves = record.moves.filter((node) => node.move && node.move.usi).map((node) => node.move.usi);
  const position = new Position();
  position.reset(InitialPositionType.STANDARD);
  for (const usi of moves) {
    positions.add(position.sfen.split(" ").slice(0, 3).join(" "));
    position.doMove(position.createMoveByUSI(usi));
  }
  if (moves.length === 0) continue;
  const firstLost = position.color === "black";
  const entry = (startMoves[moves[0]] ??= { games: 0, first_wins: 0, second_wins: 0 });
  ++entry.games;
  if (firstLost) ++entry.second_wins;
  else ++entry.first_wins;
}
console.log(JSON.stringify({ games, positions: positions.size, start_moves: startMoves }, null, 1));
