# Entry points for people: `make demo` prints the bundled samples to PDF, `make test` builds and
# runs every test (normal build, sanitizer build, short fuzz runs). Both install what they need.
.PHONY: all deps build demo test test-default test-sanitize fuzz bench tidy clean

JOBS ?= $(shell nproc)
DEMO_DIR := build/demo
BIN := build/default/ZediRararCY

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)

# The program deletes its data file once the document is out, so it is run on copies.
demo: build
	@mkdir -p $(DEMO_DIR)
	cp examples/certificate.dat $(DEMO_DIR)/certificate.dat
	cp examples/statement.dat $(DEMO_DIR)/statement.dat
	$(BIN) --pdf $(DEMO_DIR)/certificate.pdf $(DEMO_DIR)/certificate.dat
	$(BIN) --pdf $(DEMO_DIR)/statement.pdf $(DEMO_DIR)/statement.dat
	@echo "Written: $(DEMO_DIR)/certificate.pdf $(DEMO_DIR)/statement.pdf"

test: test-default test-sanitize fuzz

test-default: build
	ctest --preset default -j $(JOBS)

test-sanitize: deps
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

fuzz: deps
	tests/fuzz/run-short.sh

bench: build
	build/default/benchmarks/bench_datafile
	build/default/benchmarks/bench_statement
	build/default/benchmarks/bench_outputs
	benchmarks/run-times.sh

clean:
	rm -rf build

# clang-tidy over the program's sources (not tests and benchmarks), with the default build's
# compile commands.
tidy: build
	clang-tidy -p build/default --quiet $$(git ls-files '*.cpp' | grep -vE '^(tests|benchmarks)/')
