// Printing the report sheet: the web view's own page printing; the print style sheet keeps only
// the sheet, on A4.
export function print_report(): void {
  window.print();
}
