# Entry points for people: `make test-printer` sets up a PDF printer on this machine's CUPS as
# the default, `make demo` prints the bundled samples to PDF, `make test` builds and
# runs every test (normal build, sanitizer build, short fuzz runs, the Debian package), `make
# package` builds the Debian package. They install what they need.
.PHONY: all deps build test-printer demo test test-default test-sanitize fuzz test-package package bench tidy clean

JOBS ?= $(shell nproc)
DEMO_DIR := build/demo
BIN := build/default/ZediRararCY
# The Debian package is built from a release build of its own, never the sanitizer build.
PKG_BUILD := build/pkg
PACKAGE_DIR := build/package
# What Debian's hardened builds use; RelWithDebInfo's -O2 lets the fortified functions work.
PKG_CXXFLAGS := -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security
PKG_LDFLAGS := -Wl,-z,relro,-z,now

all: build

# Every package any target needs; each target itself installs only its own set.
deps:
	@scripts/install-deps.sh

deps-%:
	@scripts/install-deps.sh $*

build: deps-build
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)

# A cups-pdf queue "ZediTestPDF", started, accepting and the default; it says where jobs land.
test-printer: deps-printer
	scripts/setup-test-printer.sh $(if $(DEFAULT),--default)

# The program deletes its data file once the document is out, so it is run on copies.
demo: deps-demo
	cmake --preset default >/dev/null
	cmake --build --preset default --target ZediRararCY -j $(JOBS)
	@mkdir -p $(DEMO_DIR)
	cp examples/certificate.dat $(DEMO_DIR)/certificate.dat
	cp examples/statement.dat $(DEMO_DIR)/statement.dat
	$(BIN) --pdf $(DEMO_DIR)/certificate.pdf $(DEMO_DIR)/certificate.dat
	$(BIN) --pdf $(DEMO_DIR)/statement.pdf $(DEMO_DIR)/statement.dat
	@echo "Written: $(DEMO_DIR)/certificate.pdf $(DEMO_DIR)/statement.pdf"

# Every stage runs even when one before it failed, so one run reports them all; it fails when
# any of them did.
TEST_STAGES := test-default test-sanitize fuzz test-package
test:
	@failed=""; \
	for stage in $(TEST_STAGES); do \
		$(MAKE) --no-print-directory $$stage || failed="$$failed $$stage"; \
	done; \
	if [ -n "$$failed" ]; then \
		for stage in $$failed; do \
			log=build/$${stage#test-}/Testing/Temporary/LastTestsFailed.log; \
			[ -f "$$log" ] && echo "make test: $$stage failed in: $$(cut -d: -f2 "$$log" | tr '\n' ' ')" >&2; \
		done; \
		echo "make test: failed:$$failed" >&2; exit 1; \
	fi; \
	echo "make test: every stage passed ($(TEST_STAGES))"

test-default: deps build
	ctest --preset default -j $(JOBS)

test-sanitize: deps
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

fuzz: deps
	tests/fuzz/run-short.sh

# Builds the package, installs it (as root), runs the installed program, removes it again.
test-package: deps
	tests/package/package-test.sh

# build/package/zedirararcy_<version>_<arch>.deb. Only the program and its modules are built:
# the install step CPack runs would otherwise build every test and benchmark first. Configured
# for /usr, the program's modules go into Debian's multiarch library folder, which asks no
# ldconfig run.
package: deps-package
	cmake -S . -B $(PKG_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEDI_BENCHMARKS=OFF \
		-DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DCMAKE_INSTALL_PREFIX=/usr \
		"-DCMAKE_CXX_FLAGS=$(PKG_CXXFLAGS)" "-DCMAKE_EXE_LINKER_FLAGS=$(PKG_LDFLAGS)" \
		"-DCMAKE_MODULE_LINKER_FLAGS=$(PKG_LDFLAGS)" >/dev/null
	cmake --build $(PKG_BUILD) --target ZediRararCY -j $(JOBS)
	cpack --config $(PKG_BUILD)/CPackConfig.cmake -B $(CURDIR)/$(PACKAGE_DIR)

bench: build
	build/default/benchmarks/bench_datafile
	build/default/benchmarks/bench_statement
	build/default/benchmarks/bench_outputs
	benchmarks/run-times.sh
	benchmarks/stop-times.sh

clean:
	rm -rf build

# clang-tidy over the program's sources (not tests and benchmarks), with the default build's
# compile commands.
tidy: build
	clang-tidy -p build/default --quiet $$(git ls-files '*.cpp' | grep -vE '^(tests|benchmarks)/')
