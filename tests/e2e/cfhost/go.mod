module quillmar/tests/e2e/cfhost

go 1.19
