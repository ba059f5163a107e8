"""The one table printer of the benchmark reports: a header row and rows of
strings in aligned columns, the first `text_columns` left-aligned (names) and
the rest right-aligned (numbers), after a blank line."""


def print_table(header, rows, text_columns):
    widths = [max(len(row[i]) for row in [header, *rows]) for i in range(len(header))]
    print()
    for row in [header, *rows]:
        print("  ".join(cell.ljust(width) if i < text_columns else cell.rjust(width)
                        for i, (cell, width) in enumerate(zip(row, widths))))
