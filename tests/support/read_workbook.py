#!/usr/bin/python3
"""Reads XLSX workbooks back with openpyxl (an independent reader) and prints, for each file
named on the command line, one JSON object: its sheets, the first sheet's direction, frozen
cell, column widths and every cell with its value, number format, font and borders."""
import json
import sys

import openpyxl


def describe(path):
    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    cells = []
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is None and not cell.has_style:
                continue
            cells.append({
                "row": cell.row - 1,
                "col": cell.column - 1,
                "value": cell.value,
                "format": cell.number_format,
                "bold": bool(cell.font.b),
                "italic": bool(cell.font.i),
                "size": cell.font.sz,
                "wrap": bool(cell.alignment.wrap_text),
                "top": cell.border.top.style,
                "bottom": cell.border.bottom.style,
            })
    widths = {key: dim.width for key, dim in sheet.column_dimensions.items() if dim.width}
    return {
        "sheets": book.sheetnames,
        "right_to_left": bool(sheet.sheet_view.rightToLeft),
        "frozen": sheet.freeze_panes,
        "widths": widths,
        "cells": cells,
    }


print(json.dumps([describe(path) for path in sys.argv[1:]], ensure_ascii=False))
