// Switches and strips: the segmented control, the large search box and the tab strip.
import type { KeyboardEventHandler, ReactNode, RefObject } from "react";
import { Search } from "lucide-react";

export interface SegmentOption<T extends string> {
  value: T;
  label: ReactNode;
  icon?: ReactNode;
}

export interface SegmentedControlProps<T extends string> {
  options: readonly SegmentOption<T>[];
  value: T;
  onChange: (value: T) => void;
  label: string;
}

/** Reports every click, the already chosen option included; keeps no state of its own. */
export function SegmentedControl<T extends string>({ options, value, onChange, label }: SegmentedControlProps<T>) {
  return (
    <div className="zv-seg" role="group" aria-label={label}>
      {options.map((option) => (
        <button key={option.value} type="button" aria-pressed={option.value === value} onClick={() => onChange(option.value)}>
          {option.icon}
          {option.label}
        </button>
      ))}
    </div>
  );
}

export interface SearchBoxProps {
  value: string;
  onChange: (text: string) => void;
  placeholder?: string;
  shortcut?: string;
  inputRef?: RefObject<HTMLInputElement | null>;
  onKeyDown?: KeyboardEventHandler<HTMLInputElement>;
  ariaLabel?: string;
  /** Marks the box as the field a dialog focuses when it opens. */
  autoFocus?: boolean;
}

export function SearchBox({ value, onChange, placeholder, shortcut = "Ctrl K", inputRef, onKeyDown, ariaLabel, autoFocus }: SearchBoxProps) {
  return (
    <div className="zv-search">
      <Search className="zv-search__icon" aria-hidden="true" />
      <input
        ref={inputRef}
        type="search"
        autoComplete="off"
        data-autofocus={autoFocus ? "" : undefined}
        value={value}
        placeholder={placeholder}
        aria-label={ariaLabel ?? placeholder}
        onChange={(event) => onChange(event.target.value)}
        onKeyDown={onKeyDown}
      />
      {shortcut !== "" && <kbd>{shortcut}</kbd>}
    </div>
  );
}

export interface TabItem<T extends string> {
  value: T;
  label: ReactNode;
}

export function Tabs<T extends string>({ tabs, value, onChange }: { tabs: readonly TabItem<T>[]; value: T; onChange: (value: T) => void }) {
  return (
    <div className="zv-tabs" role="tablist">
      {tabs.map((tab) => (
        <button key={tab.value} type="button" role="tab" aria-selected={tab.value === value} onClick={() => onChange(tab.value)}>
          {tab.label}
        </button>
      ))}
    </div>
  );
}
