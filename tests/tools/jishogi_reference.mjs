// Prints tsshogi's entering-king declaration points and its 27-point-rule judgement for each SFEN read
// from the input file, one tab-separated line per position:
//   sfen <TAB> first-player points <TAB> second-player points <TAB> first's result <TAB> second's result
// Run by hand with tsshogi installed outside the repository, e.g.
//   (cd /tmp/tsshogi && npm install tsshogi)
//   NODE_PATH=/tmp/tsshogi/node_modules node tests/tools/jishogi_reference.mjs \
//       tests/data/game/jishogi_positions.txt > tests/data/game/jishogi_tsshogi.tsv
import { createRequire } from "node:module";
import { readFileSync } from "node:fs";
import path from "node:path";

const require = createRequire(path.join(process.env.NODE_PATH ?? ".", "x.js"));
const ts = require("tsshogi");

const lines = readFileSync(process.argv[2], "utf8").split("\n").map((l) => l.trim());
for (const sfen of lines) {
  if (sfen === "" || sfen.startsWith("#")) continue;
  const position = ts.Position.newBySFEN(sfen);
  if (!position) throw new Error("bad SFEN: " + sfen);
  const rule = ts.JishogiDeclarationRule.GENERAL27;
  const row = [
    sfen,
    ts.countJishogiDeclarationPoint(position, ts.Color.BLACK),
    ts.countJishogiDeclarationPoint(position, ts.Color.WHITE),
    ts.judgeJishogiDeclaration(rule, position, ts.Color.BLACK),
    ts.judgeJishogiDeclaration(rule, position, ts.Color.WHITE),
  ];
  console.log(row.join("\t"));
}
