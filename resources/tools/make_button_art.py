#!/usr/bin/env python3
"""Writes the drawings of the upload page's and the image-attachment
dialog's picture buttons into artwork/ (normal) and artwork/hover,
artwork/pressed and artwork/disabled. The style sheets blank the buttons'
texts and show these pictures; the build renders them to PNG.

usage: make_button_art.py ARTWORK_FOLDER
"""

import os
import sys

# name, text, width, height, kind, has a disabled variant
BUTTONS = [
    ("btn_image_up", "순서 위로", 64, 30, "plain", True),
    ("btn_image_down", "순서 아래로", 74, 30, "plain", True),
    ("btn_image_add", "이미지 추가", 95, 30, "outline", False),
    ("btn_image_delete", "이미지 삭제", 95, 30, "plain", False),
    ("btn_image_register", "등록", 104, 32, "primary", True),
    ("btn_image_close", "닫기", 104, 32, "plain", True),
    ("btn_copyright_list", "저작권 목록", 74, 30, "plain", False),
    ("btn_file_upload", "파일 업로드", 104, 30, "outline", False),
    ("btn_folder_upload", "폴더 업로드", 104, 30, "outline", False),
    ("btn_select_all", "전체 선택", 64, 30, "plain", False),
    ("btn_select_delete", "선택 삭제", 64, 30, "plain", False),
    ("btn_register_content", "컨텐츠 등록", 104, 30, "primary", True),
]

# kind -> state -> (fill, border, text colour)
COLOURS = {
    "primary": {"": ("#00B0EA", "#00B0EA", "#FFFFFF"), "hover": ("#2CC2F2", "#2CC2F2", "#FFFFFF"),
                "pressed": ("#0091C2", "#0091C2", "#FFFFFF"), "disabled": ("#B8DCE8", "#B8DCE8", "#FFFFFF")},
    "outline": {"": ("#FFFFFF", "#00B0EA", "#00B0EA"), "hover": ("#E8F7FD", "#00B0EA", "#0091C2"),
                "pressed": ("#CCEFFB", "#0091C2", "#0091C2"), "disabled": ("#F4F4F5", "#D9D9DB", "#B0B4BB")},
    "plain": {"": ("#FFFFFF", "#D9D9DB", "#272C36"), "hover": ("#F4F5F7", "#B5B9C0", "#272C36"),
              "pressed": ("#E6E8EC", "#9EA3AC", "#272C36"), "disabled": ("#F4F4F5", "#E4E4E6", "#B0B4BB")},
}


def drawing(text, width, height, fill, border, colour):
    size = 12 if len(text) > 4 else 13
    return (
        '<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
        f'width="{width * 2}" height="{height * 2}" viewBox="0 0 {width} {height}">\n'
        f'  <rect x="0.5" y="0.5" width="{width - 1}" height="{height - 1}" rx="3" fill="{fill}" '
        f'stroke="{border}" stroke-width="1"/>\n'
        f'  <text x="{width / 2}" y="{height / 2 + size * 0.36:.1f}" text-anchor="middle" '
        f'font-family="WebSubsetFont" font-size="{size}" fill="{colour}">{text}</text>\n'
        '</svg>\n')


def main():
    root = sys.argv[1]
    for name, text, width, height, kind, disabled in BUTTONS:
        states = ["", "hover", "pressed"] + (["disabled"] if disabled else [])
        for state in states:
            folder = os.path.join(root, state) if state else root
            os.makedirs(folder, exist_ok=True)
            fill, border, colour = COLOURS[kind][state]
            with open(os.path.join(folder, name + ".svg"), "w", encoding="utf-8") as f:
                f.write(drawing(text, width, height, fill, border, colour))


if __name__ == "__main__":
    main()
