// CPU time and wake-ups of a process and all its descendants, read from /proc, for the web benchmarks.
import { readFileSync, readdirSync } from "node:fs";

const kTicksPerSecond = 100;  // USER_HZ on Linux

// `pid` and every process below it, each as { pid, name, type, seconds, wakeUps }: its CPU seconds so
// far (with the children it has already reaped), the voluntary context switches of its threads, and
// for Chromium's processes the --type of its command line ("browser" for the browser's own).
export function processTree(pid) {
  const found = [];
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    const ticks = Number(fields[11]) + Number(fields[12]) + Number(fields[13]) + Number(fields[14]);
    const command = readFileSync(`/proc/${pid}/cmdline`, "utf8");
    const entry = {
      pid,
      name: readFileSync(`/proc/${pid}/comm`, "utf8").trim(),
      type: /--type=([a-z-]+)/.exec(command)?.[1] ?? "browser",
      seconds: ticks / kTicksPerSecond,
      wakeUps: 0,
    };
    found.push(entry);
    for (const task of readdirSync(`/proc/${pid}/task`)) {
      try {
        const status = readFileSync(`/proc/${pid}/task/${task}/status`, "utf8");
        entry.wakeUps += Number(/\nvoluntary_ctxt_switches:\s+(\d+)/.exec(status)[1]);
        for (const child of readFileSync(`/proc/${pid}/task/${task}/children`, "utf8").split(/\s+/).filter(Boolean)) {
          found.push(...processTree(Number(child)));
        }
      } catch {
        // the thread ended meanwhile
      }
    }
  } catch {
    // the process ended meanwhile
  }
  return found;
}

// CPU seconds so far of `pid` and its descendants.
export const treeCpuSeconds = (pid) => processTree(pid).reduce((sum, { seconds }) => sum + seconds, 0);

// What the processes of `after` used since `before` (both from processTree), in all and by type.
export function usageBetween(before, after) {
  const was = new Map(before.map((entry) => [entry.pid, entry]));
  const total = { seconds: 0, wakeUps: 0, byType: {} };
  for (const { pid, type, seconds, wakeUps } of after) {
    const start = was.get(pid) ?? { seconds: 0, wakeUps: 0 };
    const part = (total.byType[type] ??= { seconds: 0, wakeUps: 0 });
    for (const [key, value] of [["seconds", seconds - start.seconds], ["wakeUps", wakeUps - start.wakeUps]]) {
      part[key] += value;
      total[key] += value;
    }
  }
  return total;
}
