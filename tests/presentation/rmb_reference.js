// Reads amounts (one decimal text a line) on stdin and writes, per line, the amount in Chinese
// financial numerals with the yuan unit and the plain numerals, as the independent package nzh
// writes them: "<amount>\t<money>\t<numerals>".
const path = require("path");
const nzh = require(path.join(__dirname, "npm", "node_modules", "nzh", "cn"));
const lines = require("fs").readFileSync(0, "utf8").split("\n").filter((l) => l.length > 0);
for (const l of lines) {
  process.stdout.write(`${l}\t${nzh.toMoney(l, { outSymbol: false })}\t${nzh.encodeB(l)}\n`);
}
