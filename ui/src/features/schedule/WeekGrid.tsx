// The weekly timetable: the slots of every open group on a grid of six days (Saturday to Thursday)
// and twelve hours (08:00 to 20:00), for all rooms or for one. It shows the weekly pattern of the
// slots, not dated class meetings, and writes nothing.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { SegmentedControl } from "../../components";
import { useBackend } from "../../lib/backend";
import { format_time, format_time_range, today_local, weekday_of, weekday_names } from "../../lib/format";
import { reads } from "../../lib/reads";
import { useTimeFormat } from "../../lib/time_format";
import { hhmm } from "../../lib/time_options";
import type { GroupDetail, Room } from "../../lib/types";
import { assign_lanes } from "./lanes";

/** The days shown, from the hours column on: Saturday to Thursday (Friday has no column). */
export const GRID_DAYS = [6, 0, 1, 2, 3, 4] as const;
export const GRID_START_MINUTE = 8 * 60;
export const GRID_SPAN_MINUTES = 12 * 60;
const HOURS = Array.from({ length: 13 }, (_, i) => 8 + i);

export interface Block {
  group: GroupDetail;
  weekday: number;
  start: string;
  end: string;
  room_id: string;
}

/** Every slot of every group in the order received; with a room chosen, that room's slots only. */
export function grid_blocks(groups: readonly GroupDetail[], room_id: string | null): Block[] {
  return groups.flatMap((group) =>
    group.slots.filter((slot) => !room_id || slot.room_id === room_id).map((slot) => ({ group, ...slot })),
  );
}

/**
 * The narrowest a lane may be and still show its block's time and course. A day whose blocks overlap
 * in more lanes than its column holds at that width gets a wider column, and the week scrolls across.
 */
export const MIN_LANE_PX = 64;
/** Every day keeps room for two lanes, so that a crowded day widens the week instead of squeezing the other days. */
const MIN_DAY_LANES = 2;

/** The grid's columns: the hours, then each day, as wide as its lanes need and sharing what is left. */
export function grid_columns(lanes_by_day: readonly number[]): string {
  const days = lanes_by_day.map((lanes) => `minmax(${Math.max(MIN_DAY_LANES, lanes) * MIN_LANE_PX}px, 1fr)`);
  return `56px ${days.join(" ")}`;
}

/** A height in the grid's span as a percentage (not clamped: earlier or later times fall outside). */
export const span_percent = (minutes: number) => ((minutes - GRID_START_MINUTE) / GRID_SPAN_MINUTES) * 100;

type Mode = "all" | "room";

export function WeekGrid() {
  const backend = useBackend();
  const format = useTimeFormat();
  const [mode, set_mode] = useState<Mode>("all");
  const [room_id, set_room_id] = useState("");
  const groups = useQuery(reads.groups(backend, "open")).data ?? [];
  const rooms = useQuery(reads.rooms(backend)).data ?? [];
  const room_names = new Map(rooms.map((room) => [room.id, room.name]));
  const blocks = grid_blocks(groups, mode === "room" && room_id ? room_id : null);
  const today = weekday_of(today_local());
  const days = GRID_DAYS.map((day) => {
    const placed = assign_lanes(
      blocks.filter((block) => block.weekday === day),
      (block) => block,
    );
    return { day, placed, lanes: Math.max(1, ...placed.map((block) => block.lanes)) };
  });
  const columns = grid_columns(days.map((day) => day.lanes));

  const choose_mode = (next: Mode) => {
    if (next === "room" && !room_id && rooms.length > 0) set_room_id(rooms[0].id);
    set_mode(next);
  };

  return (
    <div className="page timetable">
      <header className="page__head">
        <div>
          <h1>الجدول الأسبوعي</h1>
          <p>من السبت إلى الخميس. يمنع البرنامج حجز القاعة أو المدرّب مرتين في الوقت نفسه.</p>
        </div>
        <div className="page__actions">
          <SegmentedControl<Mode>
            label="عرض"
            value={mode}
            onChange={choose_mode}
            options={[
              { value: "all", label: "كل القاعات" },
              { value: "room", label: "حسب القاعة" },
            ]}
          />
        </div>
      </header>
      {/* The rooms take a row of their own across the page: a centre's forty rooms would otherwise
          stand in a narrow column beside the title and push the week down. */}
      {mode === "room" && (
        <div className="tt__rooms">
          <SegmentedControl<string>
            label="القاعة"
            value={room_id}
            onChange={set_room_id}
            options={rooms.map((room: Room) => ({ value: room.id, label: room.name }))}
          />
        </div>
      )}
      {/* The week scrolls inside its own box: the day headers and the hours stay in view. */}
      <div className="tt" style={{ gridTemplateColumns: columns }}>
        <div className="tt__corner" />
        {GRID_DAYS.map((day) => (
          <div key={day} className="tt__day" data-today={day === today ? "" : undefined}>
            {weekday_names[day]}
            {day === today && <small> · اليوم</small>}
          </div>
        ))}
        <div className="tt__hours">
          {HOURS.map((hour) => (
            <span key={hour} className="num" style={{ top: `${span_percent(hour * 60)}%` }}>
              {format_time(hhmm(hour * 60), format)}
            </span>
          ))}
        </div>
        {days.map(({ day, placed }) => (
          <div key={day} className="tt__col" data-today={day === today ? "" : undefined}>
            {placed.map(({ block, start, end, lane, lanes }, index) => {
              const room = room_names.get(block.room_id) ?? "";
              const range = format_time_range(block.start, block.end, format);
              return (
                <div
                  key={index}
                  className="tt__block"
                  title={`${block.group.course_name} — ${block.group.name} · ${range} · ${room}`}
                  style={{
                    top: `${span_percent(start)}%`,
                    height: `${((end - start) / GRID_SPAN_MINUTES) * 100}%`,
                    insetInlineStart: `calc(${(lane / lanes) * 100}% + 3px)`,
                    width: `calc(${100 / lanes}% - 6px)`,
                  }}
                >
                  {lanes > 1 ? (
                    <>
                      <span className="tt__time num">{format_time(block.start, format)}</span>
                      <b>{block.group.course_name}</b>
                    </>
                  ) : (
                    <>
                      <b>{block.group.course_name}</b>
                      <span>{block.group.name}</span>
                      <small>
                        <span className="num">{range}</span> · {room}
                      </small>
                    </>
                  )}
                </div>
              );
            })}
          </div>
        ))}
      </div>
    </div>
  );
}
