// Where the weekly blocks of one day stand side by side: overlapping blocks share their width in
// lanes, and a block's width depends only on the blocks that overlap it, directly or through a
// chain of overlaps (a cluster).
import { minute_of_day } from "../../lib/time_options";

export interface Placed<T> {
  block: T;
  start: number;
  end: number;
  lane: number;
  lanes: number;
}

/** Blocks from `span` (its start and end as HH:MM), sorted by start (ties keep their order), each with its lane. */
export function assign_lanes<T>(blocks: readonly T[], span: (block: T) => { start: string; end: string }): Placed<T>[] {
  const sorted = blocks
    .map((block) => ({ block, start: minute_of_day(span(block).start), end: minute_of_day(span(block).end), lane: 0, lanes: 1 }))
    .sort((a, b) => a.start - b.start);
  let cluster: Placed<T>[] = [];
  let lane_ends: number[] = [];
  let cluster_end = -1;
  const close = () => {
    for (const placed of cluster) placed.lanes = Math.max(1, lane_ends.length);
    cluster = [];
    lane_ends = [];
  };
  for (const placed of sorted) {
    if (cluster.length > 0 && placed.start >= cluster_end) close();
    let lane = lane_ends.findIndex((end) => end <= placed.start);
    if (lane < 0) lane = lane_ends.length;
    lane_ends[lane] = placed.end;
    placed.lane = lane;
    cluster.push(placed);
    cluster_end = Math.max(cluster_end, placed.end);
  }
  close();
  return sorted;
}
