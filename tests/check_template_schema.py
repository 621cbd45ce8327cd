"""Checks templates against our JSON Schema of the template format.

Usage: check_template_schema.py SCHEMA TEMPLATE...
Prints each template's first problem and exits 1 when any does not conform.
"""
import json
import sys

import jsonschema


def main():
    with open(sys.argv[1], encoding="utf-8") as file:
        schema = json.load(file)
    jsonschema.Draft7Validator.check_schema(schema)
    validator = jsonschema.Draft7Validator(schema)
    failed = False
    for path in sys.argv[2:]:
        with open(path, encoding="utf-8") as file:
            template = json.load(file)
        error = jsonschema.exceptions.best_match(validator.iter_errors(template))
        if error is not None:
            where = ".".join(str(part) for part in error.absolute_path)
            print(f"{path}: {where}: {error.message}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
