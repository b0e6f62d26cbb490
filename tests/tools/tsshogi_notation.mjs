// Writes the Japanese notation that tsshogi (an independent TypeScript shogi library) gives for the moves of
// random positions, as the reference fixture of the record notation test (the committed fixture came from
// tsshogi 2.2.0). Run by hand, not in CI:
//   mkdir -p /tmp/tsshogi && cd /tmp/tsshogi && npm install tsshogi
//   NODE_PATH=/tmp/tsshogi/node_modules node tests/tools/tsshogi_notation.mjs > tests/data/records/tsshogi_notation.txt
// Output: "position <sfen> <previous move in USI or ->" lines, each followed by "<move in USI> <text>" lines.
import { createRequire } from "node:module";
import path from "node:path";

import { legalMoves, seededRandom } from "./tsshogi_common.mjs";

const require = createRequire(path.join(process.env.NODE_PATH ?? "/tmp/tsshogi/node_modules", "x.js"));
const { Position, formatMove } = require("tsshogi");

const random = seededRandom(20261213);

// A random position: kings apart, every other piece on a random square or in a random hand, promoted pieces
// and pairs of dragons and horses common, so that the words telling like pieces apart turn up often.
function randomPosition() {
  const board = Array.from({ length: 9 }, () => Array(9).fill(""));
  const hands = { b: "", w: "" };
  const place = (piece, rank, file) => (board[rank][file] = piece);
  place("K", 6 + Math.floor(random() * 3), Math.floor(random() * 9));
  place("k", Math.floor(random() * 3), Math.floor(random() * 9));
  const pawnFiles = { b: new Set(), w: new Set() };
  const pieces = "RRBBGGGGSSSSNNNNLLLLPPPPPPPPPPPPPPPPPP";
  const lastSide = {};
  for (const p of pieces) {
    // Like pieces mostly share a side, so that two of them often reach one square.
    const side = lastSide[p] && random() < 0.7 ? lastSide[p] : random() < 0.5 ? "b" : "w";
    lastSide[p] = side;
    if (random() < 0.2) {
      hands[side] += p;
      continue;
    }
    for (let tries = 0; tries < 50; ++tries) {
      const rank = Math.floor(random() * 9), file = Math.floor(random() * 9);
      if (board[rank][file]) continue;
      const promote = p !== "G" && random() < (p === "R" || p === "B" ? 0.6 : 0.3);
      const forward = side === "b" ? rank : 8 - rank; // 0 on the last rank
      if (!promote && (p === "P" || p === "L") && forward === 0) continue;
      if (!promote && p === "N" && forward <= 1) continue;
      if (!promote && p === "P") {
        if (pawnFiles[side].has(file)) continue;
        pawnFiles[side].add(file);
      }
      const letter = side === "b" ? p : p.toLowerCase();
      place(promote ? "+" + letter : letter, rank, file);
      break;
    }
  }
  const rows = board.map((row) => {
    let text = "", empty = 0;
    for (let file = 8; file >= 0; --file) {
      if (!row[file]) { ++empty; continue; }
      if (empty) text += empty;
      empty = 0;
      text += row[file];
    }
    return text + (empty ? empty : "");
  });
  const hand = hands.b + hands.w.toLowerCase();
  return Position.newBySFEN(`${rows.join("/")} ${random() < 0.5 ? "b" : "w"} ${hand || "-"} 1`);
}

function writePosition(position, last) {
  const moves = legalMoves(position);
  if (moves.length === 0) return false;
  lines.push(`position ${position.sfen} ${last ? last.usi : "-"}`);
  let plain = 0;
  for (const m of moves) {
    const text = formatMove(position, m, last ? { lastMove: last } : {});
    if (interesting.test(text.slice(1)) || plain++ < plainPerPosition) lines.push(`${m.usi} ${text}`);
  }
  return true;
}

// Moves whose text needs more than square and piece: direction words, drops beside like pieces, promotion words.
const interesting = /[右左上引寄直打成同]/;
const positions = 200;
const constructed = 150;
const plainPerPosition = 4;
const lines = [];
let written = 0;
while (written < positions) {
  const position = Position.newBySFEN("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1");
  let last = null;
  const length = 40 + Math.floor(random() * 120);
  for (let ply = 0; ply < length && written < positions; ++ply) {
    const moves = legalMoves(position);
    if (moves.length === 0) break;
    if (ply >= 20 && random() < 0.15 && writePosition(position, last)) ++written;
    // Captures twice as likely, so that promoted pieces and full hands turn up.
    const weighted = moves.flatMap((m) => (position.board.at(m.to) ? [m, m] : [m]));
    const chosen = weighted[Math.floor(random() * weighted.length)];
    position.doMove(chosen);
    last = chosen;
  }
}
for (let n = 0; n < constructed; ) {
  const position = randomPosition();
  if (position && writePosition(position, null)) ++n;
}
process.stdout.write(lines.join("\n") + "\n");
